#pragma once

// The two replay playback channels, A and B. The session owns no thread: a playing
// channel's position is a function of the injected render clock, brought up to date
// whenever an operation, a read or a snapshot asks for it.

#include "runtime/replay/ReplayAudioBlockReading.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/av/GpuContextLease.h"
#include "runtime/graphics/SceneRenderTransitionSignal.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

enum class ReplayChannelId : std::uint32_t
{
    A = 1,
    B = 2,
};

enum class ReplayControlTarget : std::uint32_t
{
    A = 1,
    B = 2,
    Both = 3,
};

enum class ReplayPlaybackChannelState : std::uint32_t
{
    Empty = 0,
    Loaded = 1,
    Playing = 2,
    Paused = 3,
    Stopped = 4,
    Ended = 5,
};

// "Loaded", "Playing", "Paused", "Stopped", "Ended", and "Empty" for anything else.
std::wstring_view ReplayPlaybackChannelStateText(ReplayPlaybackChannelState state) noexcept;

struct ReplayPlaybackControlState
{
    ReplayChannelId channel = ReplayChannelId::A;
    ReplayPlaybackChannelState state = ReplayPlaybackChannelState::Empty;
    std::int32_t speed_percent = 100;
    bool is_loaded = false;
    bool is_program = false;
    bool is_preview = false;

    bool operator==(const ReplayPlaybackControlState&) const = default;
};

struct ReplayPlaybackTransitionConfig
{
    std::shared_ptr<Graphics::SceneRenderTransitionSignal> start_signal;
    std::uint32_t duration_ms = 0;
    bool match_speed = false;
    Graphics::GraphicsTransitionStart graphics;
};

struct ReplayPlaybackSessionConfig
{
    std::function<std::function<void(ReplayPlaybackControlState, bool)>()> control_state_observer_factory;
    std::function<void()> observer_failure_handler;
    std::function<std::int64_t()> render_clock_nanoseconds;
    std::function<Core::GpuContextLease()> acquire_gpu_context;
    std::filesystem::path ffmpeg_runtime_path;
};

struct ReplayPlaybackChannelSnapshot
{
    ReplayChannelId channel = ReplayChannelId::A;
    ReplayPlaybackChannelState state = ReplayPlaybackChannelState::Empty;
    bool is_loaded = false;
    bool is_program = false;
    bool is_preview = false;
    bool loop_enabled = false;
    bool reverse = false;
    bool audio_enabled = true;
    double audio_level_percent = 100.0;
    std::int32_t speed_percent = 100;
    std::uint32_t input_slot = 0;
    std::uint32_t selected_input_slot = 0;
    std::wstring event_id;
    std::wstring clip_id;
    std::wstring playlist_id;
    std::wstring item_id;
    std::filesystem::path session_directory;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    std::int64_t position_ns = 0;
    std::int64_t duration_ns = 0;
    std::int64_t offset_ns = 0;
    std::uint32_t queue_position = 0;
    std::uint32_t queue_count = 0;
    std::int64_t queue_duration_ns = 0;
    std::int64_t queue_remaining_ns = 0;
    bool transition_active = false;
    double transition_progress = 0.0;
    std::int32_t transition_duration_ms = 0;
    std::int32_t transition_kind = 1;
    std::vector<std::wstring> tags;
};

struct ReplayPlaybackSnapshot
{
    ReplayControlTarget control_target = ReplayControlTarget::Both;
    ReplayChannelId preview_channel = ReplayChannelId::B;
    ReplayChannelId program_channel = ReplayChannelId::A;
    std::int64_t clock_ns = 0;
    // Filled by the replay buffer session before the snapshot is handed on.
    bool music_enabled = false;
    bool music_active = false;
    // 1 live mode, 2 replay playback.
    std::uint32_t mode = 2;
    std::int64_t recorded_cursor_ns = 0;
    bool quad_mode_enabled = false;
    std::uint32_t quad_input_c = 0;
    std::uint32_t quad_input_d = 0;
    std::vector<std::uint32_t> event_input_slots = {1};
    std::vector<ReplayPlaybackChannelSnapshot> channels;
};

struct ReplayPlaylistPlaybackRequest
{
    std::map<std::wstring, ReplayPlaybackTransitionConfig> item_transitions;
    ReplayChannelId channel = ReplayChannelId::A;
    std::filesystem::path session_directory;
    ReplayCatalogSnapshot catalog;
    std::wstring playlist_id;
    // Empty: the first item, the last when playing backwards.
    std::wstring start_item_id;
    std::uint32_t angle_override_slot = 0;
    std::int32_t speed_override_percent = 100;
    bool speed_override_enabled = false;
    bool loop_enabled = false;
    bool reverse = false;
    bool audio_enabled = true;
    ReplayPlaybackTransitionConfig default_transition;
};

struct ReplayEventQueuePlaybackRequest
{
    ReplayChannelId channel = ReplayChannelId::A;
    std::filesystem::path session_directory;
    ReplayCatalogSnapshot catalog;
    // Event ids, names or numbers, or clip ids, in playing order.
    std::vector<std::wstring> event_identifiers;
    std::uint32_t angle_override_slot = 0;
    std::int32_t speed_override_percent = 100;
    bool speed_override_enabled = false;
    bool loop_enabled = false;
    bool reverse = false;
    bool audio_enabled = true;
    ReplayPlaybackTransitionConfig default_transition;
};

// The numbers cross the exported interface and are fixed.
enum class ReplayPlaybackControlOperation : std::uint32_t
{
    Play = 1,
    Pause = 2,
    Stop = 3,
    Clear = 4,
    Seek = 5,
    SetSpeed = 6,
    SetLoop = 7,
    SetDirection = 8,
    SetAudioEnabled = 9,
    SeekRelative = 10,
    NextItem = 11,
    PreviousItem = 12,
    SeekFromIn = 13,
    StepFrames = 14,
    TogglePlayPause = 15,
    ToggleLoop = 16,
    ToggleDirection = 17,
    FastForward = 18,
    FastReverse = 19,
    NormalSpeed = 20,
};

struct ReplayPlaybackTargetControlRequest
{
    ReplayControlTarget target = ReplayControlTarget::A;
    ReplayPlaybackControlOperation operation = ReplayPlaybackControlOperation::Play;
    // A position or offset in nanoseconds, or a number of frames (StepFrames).
    std::int64_t value = 0;
    std::int32_t speed_percent = 100;
    bool restart_queue = false;
    bool loop_enabled = false;
    bool reverse = false;
    bool audio_enabled = true;
};

struct ReplayPlaybackChannelControlRequest
{
    ReplayChannelId channel = ReplayChannelId::A;
    std::int64_t value = 0;
    std::int32_t speed_percent = 100;
    bool restart_queue = false;
    bool loop_enabled = false;
    bool reverse = false;
    bool audio_enabled = true;
};

// A channel's picture; while a queued transition runs also the incoming item's
// picture, which the caller composes with `transition` at `transition_progress`.
struct ReplayChannelVideoReadResult
{
    ReplayResult result;
    bool has_frame = false;
    ReplayDecodedVideoFrame frame;
    bool transition_has_frame = false;
    ReplayDecodedVideoFrame transition_frame;
    double transition_progress = 0.0;
    Graphics::GraphicsTransitionStart transition;
};

// The clip an item plays: its source clip, or with an angle (the override, else the
// item's primary angle) the clip of that input in the source clip's event.
std::optional<ReplayClipSnapshot> ResolvePlaylistItemClip(const ReplayCatalogSnapshot& catalog,
                                                          const ReplayPlaylistItemSnapshot& item,
                                                          std::uint32_t angle_override_slot);

// The first item with this id; the item count when none has it; 0 for an empty id or
// list.
std::size_t FindPlaylistItemIndex(const std::vector<ReplayPlaylistItemSnapshot>& items, std::wstring_view item_id);

// The first event, in catalog order, whose id is the identifier, whose name equals it
// ignoring case, or, for a decimal identifier, whose number it is.
const ReplayEventSnapshot* FindCatalogEventByIdentifier(const std::vector<ReplayEventSnapshot>& events,
                                                        std::wstring_view identifier);

struct ReplayPlaybackLoadRequest
{
    ReplayChannelId channel = ReplayChannelId::A;
    std::filesystem::path session_directory;
    ReplayCatalogSnapshot catalog;
    std::wstring event_id;
    std::wstring clip_id;
    std::uint32_t input_slot = 0;
};

struct ReplayTimelinePreviewLoadRequest
{
    ReplayCatalogSnapshot catalog;
    ReplayChannelId channel = ReplayChannelId::A;
    std::uint32_t input_slot = 0;
    std::int64_t position_ns = 0;
    bool keep_loaded = false;
};

class ReplayPlaybackSession
{
public:
    struct ChannelState
    {
        struct TransitionState
        {
            bool active = false;
            ReplayPlaybackTransitionConfig config;
            std::uint64_t next_index = 0;
            ReplayPlaybackChannelSnapshot incoming;
            std::vector<ReplayBufferSegmentSnapshot> incoming_segments;
            std::int64_t start_clock_ns = 0;
            std::int64_t overlap_ns = 0;
            std::int64_t incoming_anchor_position_ns = 0;
            std::int64_t incoming_anchor_clock_ns = 0;
            std::int64_t incoming_queue_start_ns = 0;
            std::int64_t incoming_queue_duration_ns = 0;
            bool paused = false;
            std::int64_t paused_clock_ns = 0;
        };

        TransitionState transition;
        ReplayPlaybackChannelSnapshot snapshot;
        bool has_timeline_preview = false;
        ReplayCatalogSnapshot catalog;
        std::vector<ReplayPlaylistItemSnapshot> queue_items;
        std::vector<ReplayBufferSegmentSnapshot> segments;
        std::uint64_t queue_index = 0;
        std::uint32_t angle_override_slot = 0;
        bool speed_override_enabled = false;
        std::int32_t speed_override_percent = 100;
        ReplayPlaybackTransitionConfig default_transition;
        std::map<std::wstring, ReplayPlaybackTransitionConfig> item_transitions;
        std::int64_t queue_item_start_ns = 0;
        std::int64_t anchor_position_ns = 0;
        std::int64_t anchor_clock_ns = 0;
        std::int64_t ended_clock_ns = 0;
    };

    ReplayPlaybackSession();
    ~ReplayPlaybackSession();
    ReplayPlaybackSession(const ReplayPlaybackSession&) = delete;
    ReplayPlaybackSession& operator=(const ReplayPlaybackSession&) = delete;

    ReplayResult Start(ReplayPlaybackSessionConfig config);
    // Empties both channels; never fails.
    void Stop();
    // Hands both control states to a freshly made observer, marked as republished.
    void PublishControlStates();

    ReplayResult LoadChannel(ReplayPlaybackLoadRequest request);
    ReplayResult SetChannelInput(ReplayChannelId channel, std::uint32_t input_slot);
    ReplayResult TrySeekTimelinePreview(const ReplayTimelinePreviewLoadRequest& request, bool& handled);
    ReplayResult LoadTimelinePreview(ReplayTimelinePreviewLoadRequest request, ReplayClipSnapshot clip);

    // The channels brought up to the render clock.
    ReplayPlaybackSnapshot Snapshot();

    // Queues: a playlist's enabled items, or items made from events, started at once.
    // The two-request forms start both channels on one clock value, all or nothing.
    ReplayResult PlayPlaylist(ReplayPlaylistPlaybackRequest request);
    ReplayResult PlayPlaylists(std::vector<ReplayPlaylistPlaybackRequest> requests);
    ReplayResult PlayEventQueue(ReplayEventQueuePlaybackRequest request);
    ReplayResult PlayEventQueues(std::vector<ReplayEventQueuePlaybackRequest> requests);

    // Transport controls of one or both channels; a failure leaves both as they were.
    ReplayResult ControlChannels(ReplayPlaybackTargetControlRequest request);
    ReplayResult PlayChannel(ReplayPlaybackChannelControlRequest request);
    ReplayResult PauseChannel(ReplayChannelId channel);
    ReplayResult StopChannel(ReplayChannelId channel);
    ReplayResult ClearChannel(ReplayChannelId channel);
    ReplayResult SeekChannel(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetChannelSpeed(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetChannelLoop(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetChannelDirection(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetChannelAudioEnabled(ReplayPlaybackChannelControlRequest request);
    ReplayResult NextPlaylistItem(ReplayChannelId channel);
    ReplayResult PreviousPlaylistItem(ReplayChannelId channel);
    ReplayResult SetControlTarget(ReplayControlTarget target);
    ReplayResult PushChannelToProgram(ReplayChannelId channel);
    ReplayResult PushChannelToPreview(ReplayChannelId channel);
    // The channels' material changes places; Program and Preview stay on their letters.
    ReplayResult SwapChannels();

    // Reads at the channel's position; no decoding happens under the state lock.
    ReplayChannelVideoReadResult ReadChannelVideoFrames(ReplayChannelId channel);
    ReplayVideoFrameReadResult ReadChannelVideoFrame(ReplayChannelId channel);
    ReplayVideoFrameReadResult ReadChannelVideoFrameForInput(ReplayChannelId channel, std::uint32_t input_slot);
    ReplayAudioBlockReadResult ReadChannelAudioBlocks(ReplayChannelId channel, std::int64_t read_start_ns,
                                                      std::int64_t read_end_ns, std::uint64_t max_blocks,
                                                      std::uint32_t input_slot, std::uint32_t audio_track);

    // ---- the parts of the session that its operations share (state mutex held) ----
    ReplayResult EnsureStartedLocked() const;
    std::int64_t CurrentRenderClockNanoseconds() const;
    ChannelState& ChannelLocked(ReplayChannelId channel) noexcept;
    std::array<ReplayPlaybackControlState, 2> ControlStatesLocked() const;
    void UpdateChannelFromClockLocked(ChannelState& channel, std::int64_t now);
    void UpdateAllChannelsLocked(std::int64_t now);
    ReplayResult LoadClipIntoChannelLocked(ChannelState& channel, ReplayChannelId id, const ReplayClipSnapshot& clip,
                                           const ReplayPlaylistItemSnapshot* item, std::int64_t now);
    static ReplayResult ValidateLoadedChannelLocked(const ChannelState& channel);
    void ClearChannelLocked(ChannelState& channel, ReplayChannelId id, std::int64_t now);

    ReplayResult LoadQueuedItemAtIndexLocked(ChannelState& channel, ReplayChannelId id, std::uint64_t index,
                                             std::int64_t now, bool start_playing);
    ReplayResult LoadQueuedItemAndSignalLocked(ChannelState& channel, ReplayChannelId id, std::uint64_t index,
                                               std::int64_t now, bool start_playing);
    static ReplayPlaybackTransitionConfig TransitionForItemLocked(const ChannelState& channel, std::uint64_t index);
    static bool ResolveNextQueuedIndexLocked(const ChannelState& channel, std::uint64_t& index);
    static void RefreshQueueTimingLocked(ChannelState& channel);
    static void UpdateQueueProgressLocked(ChannelState& channel);
    void UpdateQueuedTransitionLocked(ChannelState& channel, ReplayChannelId id, std::int64_t now);
    ReplayResult BeginQueuedTransitionLocked(ChannelState& channel, ReplayChannelId id, std::uint64_t next_index,
                                             std::int64_t start_clock);
    void AdvanceQueuedChannelIfEndedLocked(ChannelState& channel, ReplayChannelId id, std::int64_t now);
    static void ClearQueueLocked(ChannelState& channel);
    ReplayResult PlayPlaylistLocked(ReplayPlaylistPlaybackRequest request, std::int64_t now);
    ReplayResult PlayEventQueueLocked(ReplayEventQueuePlaybackRequest request, std::int64_t now);
    ReplayResult ApplyControlLocked(ChannelState& channel, ReplayChannelId id,
                                    const ReplayPlaybackTargetControlRequest& request, std::int64_t now);

private:
    class ControlObservation;
    struct ReadStates;

    void PublishChangedLocked(const std::array<ReplayPlaybackControlState, 2>& before, bool refresh_observer);

    // A queue start (playlist or marked events) on one render-clock instant; the plural form
    // starts one or two channels, all or none.
    template <typename Request> using QueueStartLocked = ReplayResult (ReplayPlaybackSession::*)(Request, std::int64_t);
    template <typename Request> ReplayResult PlayQueue(Request request, QueueStartLocked<Request> start);
    template <typename Request>
    ReplayResult PlayQueues(std::vector<Request> requests, QueueStartLocked<Request> start, std::wstring_view count_key,
                            std::wstring_view same_channel_key);
    ReadStates& ReadsOf(ReplayChannelId channel) noexcept;
    // For a read under the state lock: the loaded channel brought up to the render clock, or
    // null with `failure` saying why it cannot be read.
    const ChannelState* ReadableChannelLocked(ReplayChannelId channel, ReplayResult& failure);

    std::array<std::function<void(ReplayPlaybackControlState, bool)>, 2> control_state_observers_;
    std::unique_ptr<ReadStates> reads_a_;
    std::unique_ptr<ReadStates> reads_b_;
    std::mutex read_mutex_;
    std::shared_mutex lifecycle_mutex_;
    std::mutex state_mutex_;
    ReplayPlaybackSessionConfig config_;
    bool started_ = false;
    ReplayControlTarget control_target_ = ReplayControlTarget::Both;
    ReplayChannelId preview_channel_ = ReplayChannelId::B;
    ReplayChannelId program_channel_ = ReplayChannelId::A;
    ChannelState channel_a_;
    ChannelState channel_b_;
};

} // namespace Orvex::Native::Replay
