#pragma once

// A replay buffer session: it records every replay input continuously into segment
// files of one session folder, keeps that folder's manifest, continues the inputs in
// new files and prunes old ones on its recorder thread, and turns operator marks into
// catalog events. The input recordings themselves come from a factory, so the session
// runs the same whatever writes the files.

#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayBufferMarks.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayEventMarking.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/replay/ReplayResult.h"
#include "runtime/replay/ReplaySessionReload.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

    // The playback channels while a playback session is started; null otherwise.
    ReplayPlaybackSession* Playback() noexcept;
    // The replay picture sinks a started playback session feeds, in source id order.
    std::size_t ReplaySinkCount() const;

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
    bool playbackStarted_ = false;
    std::vector<std::shared_ptr<Runtime::Av::IRuntimeVideoSink>> replaySinks_;
    std::wstring programAudioInputId_;
};

} // namespace Orvex::Native::Replay
