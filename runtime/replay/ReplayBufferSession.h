#pragma once

// A replay buffer session: it records every replay input continuously into segment
// files of one session folder, keeps that folder's manifest, continues the inputs in
// new files and prunes old ones on its recorder thread, and turns operator marks into
// catalog events. The input recordings themselves come from a factory, so the session
// runs the same whatever writes the files.

#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayBufferMarks.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayEventMarking.h"
#include "runtime/replay/ReplayExport.h"
#include "runtime/replay/ReplayMusicPlayback.h"
#include "runtime/replay/ReplayPlaybackControlRequests.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/replay/ReplayProgramClock.h"
#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplaySessionReload.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Audio
{
class AudioGraphSession;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Graphics
{
struct GraphicsOutputVideoFrame;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime::Av
{
class IRuntimeVideoSink;
} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Replay
{

// What the recordings of a run report while they write, from their own threads: the
// frames and blocks captured and the recorded span, kept as a minimum and a maximum.
struct ReplayCaptureCounters
{
    std::atomic<std::uint64_t> capturedVideoFrames{0};
    std::atomic<std::uint64_t> capturedAudioBlocks{0};
    std::atomic<std::int64_t> earliestCapturedTime{0};
    std::atomic<std::int64_t> latestCapturedTime{0};

    void Reset() noexcept;
    // Widens the recorded span to [start, end].
    void RecordSpan(std::int64_t start, std::int64_t end) noexcept;
};

// The input recordings of one run. The session calls `Start` and `Continue` with its
// mutex held and everything else without it; `Live` and `MediaFiles` may be called
// either way.
class ReplayInputRecordings
{
public:
    virtual ~ReplayInputRecordings() = default;
    // Opens the first file of every input of `inputs` in `sessionFolder`; a failure
    // leaves nothing open.
    virtual ReplayResult Start(const ReplayBufferConfig& config, const std::vector<ReplayCaptureInputSlot>& inputs,
                               const std::filesystem::path& sessionFolder, ReplayCaptureCounters& counters) = 0;
    // Taps the sound of every input that records audio.
    virtual ReplayResult RegisterAudioTaps() = 0;
    virtual void RemoveAudioTaps() noexcept = 0;
    // Called on every pass of the recorder: taps again the sources that have joined the
    // mix since the start, or left it and come back.
    virtual void RefreshAudioTaps() noexcept {}
    // Closes every open file, waiting at most `timeoutMilliseconds` for each, and gives
    // the closed files as segments with their input slots.
    virtual std::vector<ReplayBufferSegmentSnapshot> Close(std::uint32_t timeoutMilliseconds) noexcept = 0;
    // The first failure the files met while they were closed since the last call.
    virtual ReplayResult CloseFailure() noexcept { return OkReplayResult(); }
    // Opens the next files of every input after a Close.
    virtual ReplayResult Continue() = 0;
    // The file each input writes now; empty while none is open.
    virtual std::vector<ReplayLiveRecording> Live() const = 0;
    // Every media file opened since Start, for the removal after a failed start.
    virtual std::vector<std::filesystem::path> MediaFiles() const = 0;
};

using ReplayInputRecordingsFactory = std::function<std::unique_ptr<ReplayInputRecordings>()>;

// The recorder's state as observers see it; the texts are valid during the call only.
struct ReplayRecorderControlState
{
    std::wstring_view sessionName;
    std::wstring_view feedTarget;
    std::uint32_t recorderState = kReplayRecorderStopped;
    std::uint32_t lastSettledState = kReplayRecorderStopped;
    bool live = false;
    bool playbackEnabled = false;
};

using ReplayRecorderStateCallback = std::function<void(const ReplayRecorderControlState&, bool forced)>;

struct ReplayBufferSessionConfig
{
    // Asked for the recorder state callback at the start and at every run; may be empty.
    std::function<ReplayRecorderStateCallback()> recorderStateCallbackFactory;
    // Handed to the playback session for its control states.
    std::function<std::function<void(ReplayPlaybackControlState, bool)>()> playbackStateCallbackFactory;
    // Called when the callback could not be obtained or threw.
    std::function<void()> reportFeedbackFailure;
    std::wstring applicationRoot;
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audioGraph = nullptr;
    // The session also drives the replay channels and the replay program picture.
    bool enablePlayback = false;
    // Makes the recordings of each run; without it no run can start.
    ReplayInputRecordingsFactory recordings;
    // How an interrupted segment of a resumed session is repaired.
    ReplayRecoveryRuntime recovery;
    // Between two passes of the recorder thread.
    std::chrono::milliseconds recorderInterval{250};
    // The FFmpeg folder that playback decodes with; nothing while no output coordinator
    // is there to say, which also keeps the recorded-input previews off.
    std::function<std::optional<std::filesystem::path>()> mediaRuntimeLocation;
};

// What the recordings of a running buffer need rendered.
struct ReplayCaptureDemandSnapshot
{
    std::uint32_t recorderState = kReplayRecorderStopped;
    std::uint32_t lastSettledState = kReplayRecorderStopped;
    std::vector<Graphics::DisplayFeedDescriptor> feeds;
};

class ReplayBufferSession
{
public:
    ReplayBufferSession();
    ReplayBufferSession(const ReplayBufferSession&) = delete;
    ReplayBufferSession& operator=(const ReplayBufferSession&) = delete;
    ~ReplayBufferSession();

    ReplayResult Start(ReplayBufferSessionConfig config);
    // Stops any run and returns to the unstarted state; never fails.
    void Stop() noexcept;
    ReplayResult StartBuffer(ReplayBufferConfig config);
    // 0 waits for the recorder thread without a limit.
    ReplayResult StopBuffer(std::uint32_t timeoutMilliseconds);
    ReplayResult ValidateConfig(const ReplayBufferConfig& config) const;

    ReplayBufferSnapshot Snapshot() const;
    // Writes recorded material of a session folder (this session's or an earlier one's)
    // to files on the caller's thread; unavailable without an output layer.
    ReplayExportResult ExportReplay(ReplayExportRequest request) const;
    ReplayCaptureDemandSnapshot CaptureDemand() const;
    // Sends the recorder state (and with playback the playback states) again, marked
    // as forced.
    void PublishControlStates();

    // The rolls (0 to 60 s each) and the time-order switch later marks use.
    ReplayResult SetEventMarkSettings(std::int64_t preRollSeconds, std::int64_t postRollSeconds, bool sortNewByTime);
    ReplayResult ToggleEventInput(std::uint32_t slot);
    // Resolves the request's mark time and takes the event input selection.
    ReplayResult CaptureEventMarkPosition(ReplayEventMarkRequest& request);
    // The mark applied to `catalog` with the running session's folder, id and segments.
    ReplayEventMarkResult MarkEvent(ReplayEventMarkRequest request, ReplayCatalogSnapshot catalog);
    // Waits until the recording of `inputSlot` can be read through `positionNs`: a
    // fragmented recording is readable only up to its last closed fragment, and a read
    // past that hands out the last readable frame again. Fails after `timeoutMilliseconds`.
    ReplayResult WaitUntilReadableThrough(std::int64_t positionNs, std::uint32_t inputSlot,
                                          std::uint32_t timeoutMilliseconds) const;

    // The playback channels while a playback session is started; null otherwise.
    ReplayPlaybackSession* Playback() noexcept;
    // The replay picture sinks a started playback session feeds, in source id order.
    std::size_t ReplaySinkCount() const;

    // ---- playback control: each forwards to the playback channels and wakes the
    // playback thread, or changes what the session itself keeps for playback ----
    ReplayResult LoadPlaybackChannel(ReplayPlaybackLoadRequest request);
    ReplayResult LoadPlaybackTimelinePreview(ReplayTimelinePreviewLoadRequest request, bool automatic = false);
    ReplayResult PlayPlaybackPlaylist(ReplayPlaylistPlaybackRequest request);
    ReplayResult PlayPlaybackPlaylists(std::vector<ReplayPlaylistPlaybackRequest> requests);
    ReplayResult PlayPlaybackEventQueue(ReplayEventQueuePlaybackRequest request);
    ReplayResult PlayPlaybackEventQueues(std::vector<ReplayEventQueuePlaybackRequest> requests);
    ReplayResult PlayLastPlaybackEvent(ReplayLastEventPlaybackRequest request);
    ReplayResult NextPlaybackPlaylistItem(ReplayChannelId channel);
    ReplayResult PreviousPlaybackPlaylistItem(ReplayChannelId channel);
    ReplayResult PlayPlaybackChannel(ReplayPlaybackChannelControlRequest request);
    ReplayResult PausePlaybackChannel(ReplayChannelId channel);
    ReplayResult StopPlaybackChannel(ReplayChannelId channel);
    ReplayResult ClearPlaybackChannel(ReplayChannelId channel);
    ReplayResult SeekPlaybackChannel(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetPlaybackChannelSpeed(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetPlaybackChannelLoop(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetPlaybackChannelDirection(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetPlaybackChannelAudioEnabled(ReplayPlaybackChannelControlRequest request);
    ReplayResult SetPlaybackControlTarget(ReplayControlTarget target);
    ReplayResult PushPlaybackChannelToProgram(ReplayChannelId channel);
    ReplayResult PushPlaybackChannelToPreview(ReplayChannelId channel);
    ReplayResult SwapPlaybackProgramPreview();
    ReplayResult ControlPlaybackChannels(ReplayPlaybackTargetControlRequest request);
    ReplayResult SynchronizePlaybackChannels(ReplayChannelId source, ReplayChannelId target, bool useSourceInput);
    ReplayResult SetPlaybackLiveMode(bool live);
    ReplayResult SetPlaybackChannelInput(ReplayChannelId channel, std::uint32_t slot);
    ReplayResult SetPlaybackQuadMode(bool enabled);
    ReplayResult SetPlaybackQuadInput(ReplayQuadChannelId quad, std::uint32_t slot);
    // Zeros and repeats are dropped and the list sorted; the channels keep inputs of it.
    ReplayResult ConfigurePlaybackChannels(std::vector<std::uint32_t> inputs, bool showActiveAngle, bool showAllAngles);
    ReplayResult SetPlaybackMusicEnabled(ReplayPlaybackMusicControlRequest request);
    ReplayResult SetPlaybackMusicSettings(std::filesystem::path path, double volumePercent);
    ReplayResult SetPlaybackAudioSelection(std::wstring_view text);
    ReplayResult SetPlaybackSlowAudioEnabled(bool enabled);
    // The channels with what the session keeps beside them: mode, review position,
    // quad view, the event input selection and each channel's selected input.
    ReplayPlaybackSnapshot PlaybackSnapshot();

    // The inputs a run records: the configured ones, or with none and `allowProgramOnly`
    // the recording feed as slot 0 (bus 0 as its sound when audio is recorded).
    static std::vector<ReplayCaptureInputSlot> RecordingInputs(const ReplayBufferConfig& config);

private:
    void PublishRecorderStateLocked(bool forced);
    ReplayResult PrepareSessionDirectoryLocked();
    ReplayResult RollbackFailedRecordingStartLocked(ReplayResult failure);
    void NormalizeEventInputSelectionLocked();
    void PersistManifestLocked() noexcept;
    void FailLocked(ReplayResult failure);
    void SyncCapturedSpanLocked();
    std::vector<ReplayBufferSegmentSnapshot> CurrentSegmentsLocked() const;
    void RunRecorder();
    void PruneOnce();
    void StopRecordingsNoThrow(std::uint32_t timeoutMilliseconds) noexcept;
    ReplayResult StartPlaybackLocked();
    // Caller holds the mutex.
    void StopPlayback() noexcept;

    // Playback control helpers (ReplayBufferPlaybackControl.cpp).
    void NotifyPlaybackChanged();
    void SynchronizeSelectedPlaybackInputFromChannel(ReplayChannelId channel) noexcept;
    void UpdateRecordedCursorFromPlaybackSnapshot(const ReplayPlaybackSnapshot& snapshot, bool positiveOnly);
    std::uint32_t& SelectedChannelInputLocked(ReplayChannelId channel) noexcept;
    bool IsAvailableEventInputLocked(std::uint32_t slot) const noexcept;

    // The playback thread (ReplayPlaybackLoop.cpp).
    struct PlaybackLoopState;
    void PlaybackLoop();
    void PlaybackTick(PlaybackLoopState& loop);
    void UpdateRecordedInputPreviews(PlaybackLoopState& loop);
    void TearDownRecordedInputPreviews(PlaybackLoopState& loop) noexcept;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> SinkOf(std::wstring_view sourceId);
    bool SubmitLiveVideo(std::size_t sinkIndex, std::uint32_t slot, bool quad, std::wstring_view label,
                         std::wstring_view purpose);
    void SubmitPlaybackChannelVideo(ReplayChannelId channel, const ReplayDecodedVideoFrame& frame);
    void SubmitPlaybackChannelVideo(ReplayChannelId channel, const Graphics::GraphicsOutputVideoFrame& frame);
    void SubmitPlaybackProgramVideo(const ReplayDecodedVideoFrame& frame);
    void SubmitPlaybackProgramVideo(const Graphics::GraphicsOutputVideoFrame& frame);
    void SubmitPlaybackQuadVideo(ReplayQuadChannelId quad, const ReplayDecodedVideoFrame& frame);
    bool SubmitPlaybackTransitionVideo(ReplayChannelId channel, const ReplayChannelVideoReadResult& read,
                                       Graphics::GraphicsOutputVideoFrame& out);
    void SubmitRecordedInputPreviewVideo(PlaybackLoopState& loop, std::uint32_t slot,
                                         const ReplayDecodedVideoFrame& frame);
    bool EnsurePlaybackProgramAudioInput();
    void SubmitPlaybackProgramAudio(std::vector<ReplayDecodedAudioBlock> blocks, bool reverse,
                                    std::int32_t speedPercent);
    std::optional<std::filesystem::path> MediaRuntimeLocation() const;
    // Plays the music bed while the program channel plays and music is on.
    void UpdatePlaybackMusic(const ReplayPlaybackSnapshot& snapshot);

    ReplayBufferSessionConfig sessionConfig_;
    ReplayBufferConfig config_;

    mutable std::mutex mutex_;
    std::condition_variable recorderWake_;
    std::condition_variable recorderFinishedSignal_;
    std::thread recorderThread_;
    bool started_ = false;
    bool stopRequested_ = false;
    bool recorderFinished_ = true;
    std::uint32_t recorderState_ = kReplayRecorderStopped;
    std::uint32_t lastSettledState_ = kReplayRecorderStopped;
    ReplayResult lastFailure_;
    ReplayRecorderStateCallback recorderCallback_;

    std::filesystem::path sessionFolder_;
    std::filesystem::path manifestPath_;
    std::unique_ptr<ReplayInputRecordings> recordings_;
    bool recordingsOpen_ = false;
    ReplayRecordedSegments recorded_;
    ReplayCaptureCounters counters_;

    std::vector<std::uint32_t> availableEventInputs_;
    std::vector<std::uint32_t> eventInputSelection_;
    std::uint32_t liveMode_ = 2;
    std::int64_t reviewPosition_ = 0;
    std::uint32_t channelInputs_[4] = {1, 2, 3, 4};

    ReplayPlaybackSession playback_;
    ReplayMusicPlaybackSession music_;
    bool playbackStarted_ = false;
    std::vector<std::shared_ptr<Runtime::Av::IRuntimeVideoSink>> replaySinks_;
    std::wstring programAudioInputId_;

    // What the playback thread presents, as the control calls set it.
    std::condition_variable playbackWake_;
    std::thread playbackThread_;
    bool playbackStopRequested_ = false;
    bool quadMode_ = false;
    bool showActiveAngle_ = false;
    bool showAllAngles_ = false;
    ReplayPlaybackAudioRoute playbackAudioRoute_;
    bool slowAudio_ = false;
    bool musicEnabled_ = false;
    std::filesystem::path musicFile_;
    double musicVolume_ = 100.0;
    bool programAudioInputRegistered_ = false;
    // The program picture and sound run on clocks of their own, so a scene showing the
    // program sees rising times through channel swaps and one break per change.
    ReplayProgramClock programVideoClock_;
    ReplayProgramClock programAudioClock_;
};

} // namespace Orvex::Native::Replay
