/*
 * Keeps one replay session that records live inputs into segment files and can play them back
 * through graphics sinks and an audio input. Start checks the configuration and brings playback
 * up. StartBuffer then prepares a folder, opens the recordings and launches the recorder thread,
 * whose callbacks rotate, prune and refresh them until StopBuffer. Both worker threads and the
 * public calls share the state behind the session mutex; methods ending in Locked expect it held,
 * and joins, file closing and audio tap calls on the recordings happen with it free. The recorder
 * state, the last failure and the manifest move together, so a failed write or close also ends the
 * run.
 */
#include "runtime/replay/ReplayBufferSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplayRecorderLoop.h"
#include "runtime/replay/ReplaySegmentPruning.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

namespace Orvex::Native::Replay
{

namespace
{

// Bounds how long closing the recordings may take where no caller supplies a limit: during
// rotation, in a rolled back start, and in StopBuffer when its timeout is 0.
constexpr std::uint32_t kDefaultStopWaitMilliseconds = 3000;
constexpr std::wstring_view kProgramAudioInputId = L"ReplayPlayback:Program";
// The pictures a playback session publishes, each through a sink of four frames; the
// playback thread finds them by these positions.
constexpr std::wstring_view kReplaySinkIds[] = {Graphics::kReplayChannelASourceId,
                                                Graphics::kReplayChannelBSourceId,
                                                Graphics::kReplayQuadChannelCSourceId,
                                                Graphics::kReplayQuadChannelDSourceId,
                                                Graphics::kReplayProgramSourceId,
                                                Graphics::kReplayChannelATransitionFromSourceId,
                                                Graphics::kReplayChannelBTransitionFromSourceId,
                                                Graphics::kReplayChannelATransitionToSourceId,
                                                Graphics::kReplayChannelBTransitionToSourceId};
constexpr std::uint64_t kReplaySinkCapacity = 4;

// Stopping counts as running: StartBuffer refuses to begin until the earlier stop has settled, and
// a second StopBuffer can still finish a stop that timed out.
bool IsRunningState(std::uint32_t state) noexcept
{
    return state == kReplayRecorderStarting || state == kReplayRecorderRecording || state == kReplayRecorderStopping;
}

std::int64_t UnixMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A scene wins over a layout when the feed names both. The view points into the feed's own
// strings, so it must not outlive the descriptor.
std::wstring_view FeedTarget(const Graphics::DisplayFeedDescriptor& feed) noexcept
{
    return feed.sceneId.empty() ? std::wstring_view(feed.layoutId) : std::wstring_view(feed.sceneId);
}

} // namespace

// These are four separate stores, not one atomic step, so a reader without the session mutex may
// see old and new values side by side.
void ReplayCaptureCounters::Reset() noexcept
{
    capturedVideoFrames.store(0);
    capturedAudioBlocks.store(0);
    earliestCapturedTime.store(0);
    latestCapturedTime.store(0);
}

// Widens the captured span without a lock. A failed exchange reloads the current value and the
// condition is tested again, so a wider span stored by another thread is not overwritten. Spans
// 500 to 700 and then 300 to 600 leave 300 and 700. A span of 0 to 0, which StartBuffer passes
// when nothing was loaded, leaves both ends at 0.
void ReplayCaptureCounters::RecordSpan(std::int64_t start, std::int64_t end) noexcept
{
    // 0 stands for "nothing captured yet", so the first span sets both ends.
    std::int64_t earliest = earliestCapturedTime.load();
    while ((earliest == 0 || start < earliest) && !earliestCapturedTime.compare_exchange_weak(earliest, start))
    {
    }
    std::int64_t latest = latestCapturedTime.load();
    while (end > latest && !latestCapturedTime.compare_exchange_weak(latest, end))
    {
    }
}

ReplayBufferSession::ReplayBufferSession() = default;

ReplayBufferSession::~ReplayBufferSession()
{
    Stop();
}

// Turns a configuration into the inputs that are really recorded. Configured inputs are returned
// unchanged; an empty list becomes one slot 0 input on the recording feed, but only when
// allowProgramOnly is set. StartBuffer and CaptureDemand both go through here, so the feeds asked
// for match the feeds recorded.
std::vector<ReplayCaptureInputSlot> ReplayBufferSession::RecordingInputs(const ReplayBufferConfig& config)
{
    if (!config.inputs.empty() || !config.allowProgramOnly)
    {
        return config.inputs;
    }
    ReplayCaptureInputSlot program;
    program.slot = 0;
    program.visualFeed = config.recordingFeed;
    // Without recorded audio the route keeps its default values, so the program input carries only
    // the feed.
    if (config.recordAudio)
    {
        program.audioRoute.routeKind = 2;
        program.audioRoute.busIndex = 0;
    }
    return {program};
}

// Rejects missing dependencies before taking the mutex, then brings up playback before marking the
// session started. The playback thread comes last, because its loop works on the sinks and clocks
// that StartPlaybackLocked sets up.
ReplayResult ReplayBufferSession::Start(ReplayBufferSessionConfig config)
{
    if (config.graphics == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.d4a78ddc888ed56e");
    }
    if (config.audioGraph == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.04a51e24a11b20c8");
    }
    if (config.applicationRoot.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.16fa7d67b1f617d6");
    }
    std::lock_guard lock(mutex_);
    if (started_)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.fed46a506bd5f01c");
    }
    sessionConfig_ = std::move(config);
    if (sessionConfig_.enablePlayback)
    {
        if (ReplayResult playing = StartPlaybackLocked(); playing.Failed())
        {
            // The configuration is dropped only now, because the clean-up inside
            // StartPlaybackLocked still needs its graphics pointer. The enablePlayback flag stays
            // true, and that is the value PublishRecorderStateLocked reports to an observer.
            sessionConfig_ = ReplayBufferSessionConfig{};
            sessionConfig_.enablePlayback = true;
            return playing;
        }
    }
    started_ = true;
    recorderState_ = kReplayRecorderStopped;
    PublishRecorderStateLocked(false);
    lastFailure_ = OkReplayResult();
    if (playbackStarted_)
    {
        try
        {
            // Cleared before the thread exists, so the loop cannot see a stop request that belongs
            // to an earlier run.
            playbackStopRequested_ = false;
            playbackThread_ = std::thread([this] { PlaybackLoop(); });
        }
        catch (...)
        {
            // Without its thread, playback would hold sinks that nobody feeds, so everything
            // StartPlaybackLocked built is taken down and the session counts as not started.
            StopPlayback();
            started_ = false;
            return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.0c6f4d06a28dd2cc");
        }
    }
    return OkReplayResult();
}

// Starts the playback session first and then creates one sink for each entry of kReplaySinkIds, in
// that order, since the positions are what the playback thread uses. playbackStarted_ is set only
// at the end, so Playback and PublishControlStates do not touch a half-built session.
ReplayResult ReplayBufferSession::StartPlaybackLocked()
{
    Graphics::GraphicsSession* graphics = sessionConfig_.graphics;
    ReplayPlaybackSessionConfig config;
    config.control_state_observer_factory = sessionConfig_.playbackStateCallbackFactory;
    config.observer_failure_handler = sessionConfig_.reportFeedbackFailure;
    // The callbacks hold the raw graphics pointer, not the configuration, so the graphics session
    // has to outlive playback.
    config.render_clock_nanoseconds = [graphics] { return graphics->RenderClockNanoseconds(); };
    config.acquire_gpu_context = [graphics] { return graphics->AcquireNativeGpuContext(); };
    if (sessionConfig_.mediaRuntimeLocation)
    {
        // A locator that finds nothing yields an empty path here instead of failing the start.
        config.ffmpeg_runtime_path = sessionConfig_.mediaRuntimeLocation().value_or(std::filesystem::path());
    }
    if (ReplayResult started = playback_.Start(std::move(config)); started.Failed())
    {
        return started;
    }
    try
    {
        for (const std::wstring_view id : kReplaySinkIds)
        {
            replaySinks_.push_back(graphics->CreateSourceVideoSink(std::wstring(id), kReplaySinkCapacity));
        }
        // The playback loop registers the program sound with the audio graph when it
        // first plays.
        programAudioInputId_ = std::wstring(kProgramAudioInputId);
    }
    catch (const std::exception&)
    {
        // Some sinks may already exist when a later one throws; StopPlayback goes through the
        // whole id list and clears whatever was made.
        StopPlayback();
        return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.0c6f4d06a28dd2cc");
    }
    catch (...)
    {
        StopPlayback();
        return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.ReplayBufferSession.11dedce3596a");
    }
    playbackStarted_ = true;
    return OkReplayResult();
}

// Undoes StartPlaybackLocked, whether it finished or broke off halfway. It takes no lock itself,
// and it needs sessionConfig_ still in place to reach the graphics session and the audio graph.
void ReplayBufferSession::StopPlayback() noexcept
{
    music_.Stop();
    try
    {
        playback_.Stop();
        if (Graphics::GraphicsSession* graphics = sessionConfig_.graphics; graphics != nullptr)
        {
            for (const std::wstring_view id : kReplaySinkIds)
            {
                graphics->RemoveSourceFrames(std::wstring(id));
            }
        }
    }
    catch (...)
    {
        // Stopping never fails; the sinks are dropped below all the same.
    }
    // The input is removed only if it was registered, which happens at the first playback and not
    // at start. The id is cleared further down because the removal needs it.
    if (programAudioInputRegistered_ && sessionConfig_.audioGraph != nullptr)
    {
        try
        {
            sessionConfig_.audioGraph->RemoveInput(programAudioInputId_);
        }
        catch (...)
        {
        }
    }
    programAudioInputRegistered_ = false;
    replaySinks_.clear();
    programAudioInputId_.clear();
    playbackStarted_ = false;
    quadMode_ = false;
    musicEnabled_ = false;
    // Both program clocks are reset so that the next playback run does not carry on from the
    // timing of this one.
    programVideoClock_.Reset();
    programAudioClock_.Reset();
}

// The lock covers only the check. The pointer leads to a member, so it lives as long as the
// session, but a later Stop ends the playback behind it.
ReplayPlaybackSession* ReplayBufferSession::Playback() noexcept
{
    std::lock_guard lock(mutex_);
    return playbackStarted_ ? &playback_ : nullptr;
}

std::size_t ReplayBufferSession::ReplaySinkCount() const
{
    std::lock_guard lock(mutex_);
    return replaySinks_.size();
}

// Shuts down in a fixed order: the recorder first, then the playback thread, then the playback
// session and its sinks. It is also what the destructor runs, and on a session that was never
// started it finds nothing to join and merely restores defaults.
void ReplayBufferSession::Stop() noexcept
{
    try
    {
        // A timeout of 0 makes StopBuffer join the recorder thread with no deadline, so no
        // recorder thread is left that could touch the members reset below.
        StopBuffer(0);
    }
    catch (...)
    {
        // Stopping never fails; whatever the run left is reset below.
    }
    // The playback thread takes the session mutex on every tick: it is joined first.
    std::thread playbackThread;
    {
        std::lock_guard lock(mutex_);
        playbackStopRequested_ = true;
        // Moving the thread out under the mutex leaves an empty member behind, so a second caller
        // finds nothing to join. The join itself must wait until the mutex is released.
        playbackThread = std::move(playbackThread_);
    }
    playbackWake_.notify_all();
    if (playbackThread.joinable())
    {
        playbackThread.join();
    }
    std::lock_guard lock(mutex_);
    playbackStopRequested_ = false;
    // The session mutex comes before the playback session's own locks.
    if (playbackStarted_)
    {
        StopPlayback();
    }
    started_ = false;
    availableEventInputs_.clear();
    eventInputSelection_.clear();
    // Restores the default assignment, in which channels 0 to 3 show inputs 1 to 4.
    for (std::uint32_t channel = 0; channel < 4; ++channel)
    {
        channelInputs_[channel] = channel + 1;
    }
    // Observers are told the session is live only when this value is 1, so 2 reports it as not
    // live.
    liveMode_ = 2;
    try
    {
        PublishRecorderStateLocked(false);
    }
    catch (...)
    {
    }
    reviewPosition_ = 0;
}

ReplayResult ReplayBufferSession::ValidateConfig(const ReplayBufferConfig& config) const
{
    return ValidateReplayBufferConfig(config, started_, sessionConfig_.audioGraph != nullptr);
}

// Sends the current recorder state to the observer, creating the callback on first use if
// StartBuffer has not done so. The observer runs while the mutex is held, so a slow one holds up
// every other call that needs it. An exception from the factory or the callback is passed to the
// feedback handler and does not disturb the recording.
void ReplayBufferSession::PublishRecorderStateLocked(bool forced)
{
    // Starting and Stopping are passing states and are left out, so observers can still see which
    // stable state came before. While a stop is under way after recording, the last settled state
    // remains Recording.
    if (recorderState_ != kReplayRecorderStarting && recorderState_ != kReplayRecorderStopping)
    {
        lastSettledState_ = recorderState_;
    }
    try
    {
        if (!recorderCallback_)
        {
            if (!sessionConfig_.recorderStateCallbackFactory)
            {
                return;
            }
            recorderCallback_ = sessionConfig_.recorderStateCallbackFactory();
            if (!recorderCallback_)
            {
                return;
            }
        }
        ReplayRecorderControlState state;
        state.sessionName = config_.sessionName;
        state.feedTarget = FeedTarget(config_.recordingFeed);
        state.recorderState = recorderState_;
        state.lastSettledState = lastSettledState_;
        state.live = liveMode_ == 1;
        state.playbackEnabled = sessionConfig_.enablePlayback;
        recorderCallback_(state, forced);
    }
    catch (...)
    {
        if (sessionConfig_.reportFeedbackFailure)
        {
            sessionConfig_.reportFeedbackFailure();
        }
    }
}

// Sends everything again on demand. The forced flag goes to the observer along with the state.
void ReplayBufferSession::PublishControlStates()
{
    std::lock_guard lock(mutex_);
    PublishRecorderStateLocked(true);
    if (playbackStarted_)
    {
        playback_.PublishControlStates();
    }
}

void ReplayBufferSession::NormalizeEventInputSelectionLocked()
{
    NormalizeReplayEventInputSelection(availableEventInputs_, eventInputSelection_);
}

// Works out the session folder and manifest path and makes them ready for recording. The
// interrupted manifest write is dealt with first, so that a resumed session loads its segments
// from a manifest that has already been recovered.
ReplayResult ReplayBufferSession::PrepareSessionDirectoryLocked()
{
    sessionFolder_ = ReplayBufferSessionFolder(config_, UnixMilliseconds());
    manifestPath_ = sessionFolder_ / kReplayManifestFileName;
    if (ReplayResult recovered = RecoverInterruptedReplayBufferManifestWrite(manifestPath_); recovered.Failed())
    {
        return recovered;
    }
    // Only a new session of kReplayBufferKind insists on an empty folder. A resumed one is
    // expected to find its earlier files there.
    const bool requireEmpty = config_.kind == kReplayBufferKind && !config_.resumeExistingSession;
    if (ReplayResult prepared = PrepareReplayRecordingFolder(sessionFolder_, true, requireEmpty); prepared.Failed())
    {
        return prepared;
    }
    if (config_.resumeExistingSession)
    {
        return LoadExistingReplaySession(config_, manifestPath_, sessionConfig_.recovery, recorded_);
    }
    return OkReplayResult();
}

// Takes back what a failed start left on disk and in memory, and returns the error the caller
// should see. That is normally the original failure, but an error while restoring the folder
// replaces it.
ReplayResult ReplayBufferSession::RollbackFailedRecordingStartLocked(ReplayResult failure)
{
    std::vector<std::filesystem::path> files;
    if (recordings_)
    {
        // The recordings are closed before their files are deleted, and the file list is read
        // before the object that holds it is released.
        recordings_->Close(kDefaultStopWaitMilliseconds);
        files = recordings_->MediaFiles();
        recordings_.reset();
    }
    recordingsOpen_ = false;
    recorded_ = {};
    counters_.Reset();
    for (const std::filesystem::path& file : files)
    {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        // Each media file has two index files whose names append to the full file name, so
        // clip.mp4 would go together with clip.mp4.vdata and clip.mp4.adata. A file that does not
        // exist is not an error here.
        for (const char* extension : {".vdata", ".adata"})
        {
            std::filesystem::path index = file;
            index += extension;
            std::filesystem::remove(index, ignored);
        }
    }
    for (const ReplayCaptureInputSlot& input : config_.inputs)
    {
        if (input.storageFolder.empty())
        {
            continue;
        }
        const std::filesystem::path root = input.storageFolder.lexically_normal();
        std::filesystem::path folder = ReplayInputStorageDirectory(sessionFolder_, input.storageFolder, input.slot);
        // Climbs from the input's folder towards its storage root and deletes folders as long as
        // they are empty. With root/a/b, b goes first and then a, while the root itself stays. The
        // first folder that holds something, or cannot be read or removed, ends the climb.
        while (!folder.empty() && folder != root && IsReplayPathWithin(folder, root))
        {
            std::error_code error;
            if (!std::filesystem::is_empty(folder, error) || error || !std::filesystem::remove(folder, error))
            {
                break;
            }
            folder = folder.parent_path();
        }
    }
    // A resumed session keeps its folder, because it holds recordings from before this start.
    if (config_.resumeExistingSession)
    {
        return failure;
    }
    if (ReplayResult restored =
            RestoreReplayRecordingFolderAfterFailedStart(sessionFolder_, config_.kind == kInstantReplayKind);
        restored.Failed())
    {
        return restored;
    }
    return failure;
}

// Merges the lock-free counters into the recorded totals. A 0 on either side means no time is
// known: a recorded start of 1000 stays when the counter is 0 and becomes 900 when the counter
// says 900. The end only moves forward, while the frame and block counts are copied over, not
// added.
void ReplayBufferSession::SyncCapturedSpanLocked()
{
    const std::int64_t earliest = counters_.earliestCapturedTime.load();
    const std::int64_t latest = counters_.latestCapturedTime.load();
    if (earliest != 0 && (recorded_.earliestCapturedTime == 0 || earliest < recorded_.earliestCapturedTime))
    {
        recorded_.earliestCapturedTime = earliest;
    }
    recorded_.latestCapturedTime = std::max(recorded_.latestCapturedTime, latest);
    recorded_.capturedVideoFrames = counters_.capturedVideoFrames.load();
    recorded_.capturedAudioBlocks = counters_.capturedAudioBlocks.load();
}

std::vector<ReplayBufferSegmentSnapshot> ReplayBufferSession::CurrentSegmentsLocked() const
{
    // Live files are listed only while recordingsOpen_ is set. Once closed, the same recordings
    // appear among the closed segments instead and would otherwise be counted twice.
    const std::vector<ReplayLiveRecording> live =
        recordings_ && recordingsOpen_ ? recordings_->Live() : std::vector<ReplayLiveRecording>{};
    return CurrentReplaySegments(recorded_.closedSegments, live);
}

// Writes the whole session state to the manifest, with the mutex held throughout. It does nothing
// until a session folder has been chosen. A failed write does not throw but goes through
// FailLocked, so callers that depend on the outcome have to look at recorderState_ afterwards.
void ReplayBufferSession::PersistManifestLocked() noexcept
{
    if (sessionFolder_.empty())
    {
        return;
    }
    ReplayResult written;
    try
    {
        SyncCapturedSpanLocked();
        ReplayBufferManifest manifest;
        manifest.manifestPath = manifestPath_;
        manifest.sessionFolder = sessionFolder_;
        manifest.sessionName = config_.sessionName;
        manifest.recordingFeed = config_.recordingFeed;
        manifest.width = config_.width;
        manifest.height = config_.height;
        manifest.fpsNumerator = config_.fpsNumerator;
        manifest.fpsDenominator = config_.fpsDenominator;
        manifest.recordAudio = config_.recordAudio;
        manifest.maxBytes = config_.maxBytes;
        manifest.retentionSeconds = config_.retentionSeconds;
        manifest.mediaFileDurationSeconds = config_.mediaFileDurationSeconds;
        manifest.state = recorderState_;
        manifest.segments = CurrentSegmentsLocked();
        for (const ReplayBufferSegmentSnapshot& segment : manifest.segments)
        {
            manifest.totalBytes += segment.sizeBytes;
            manifest.segmentVideoFrames += segment.videoFrames;
            manifest.segmentAudioBlocks += segment.audioBlocks;
        }
        // Drops carried in recorded_ form the base, and the live recordings add their own. With 4
        // carried and live files at 1 and 2, the manifest says 7.
        manifest.droppedFrames = recorded_.carriedDroppedFrames;
        manifest.droppedAudioBlocks = recorded_.carriedDroppedAudioBlocks;
        if (recordings_ && recordingsOpen_)
        {
            for (const ReplayLiveRecording& live : recordings_->Live())
            {
                manifest.droppedFrames += live.droppedFrames;
                manifest.droppedAudioBlocks += live.droppedAudioBlocks;
            }
        }
        manifest.earliestCapturedTime = recorded_.earliestCapturedTime;
        manifest.latestCapturedTime = recorded_.latestCapturedTime;
        manifest.settings = config_.settings;
        written = WriteReplayBufferManifest(manifest);
    }
    catch (const std::exception&)
    {
        written = MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.4ff8ad290d09f6a3");
    }
    catch (...)
    {
        written =
            MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.ReplayBufferSession.b9f67f969415");
    }
    if (written.Failed())
    {
        try
        {
            FailLocked(std::move(written));
        }
        catch (...)
        {
        }
    }
}

// Marks the run as failed and asks the recorder to end, but does not join it: this also runs on
// the recorder thread, which would then wait for itself. The thread and the recordings stay until
// StopBuffer collects them.
void ReplayBufferSession::FailLocked(ReplayResult failure)
{
    lastFailure_ = std::move(failure);
    recorderState_ = kReplayRecorderFailed;
    PublishRecorderStateLocked(false);
    stopRequested_ = true;
    recorderWake_.notify_all();
}

// Takes the session from idle to recording. The mutex is given up twice on the way, for clearing
// up an earlier run and for registering audio taps, and the state is checked again after each gap.
// A failure ends in the Failed state with the error kept in lastFailure_.
ReplayResult ReplayBufferSession::StartBuffer(ReplayBufferConfig config)
{
    std::unique_lock lock(mutex_);
    if (ReplayResult valid = ValidateConfig(config); valid.Failed())
    {
        return valid;
    }
    if (IsRunningState(recorderState_))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.310553a6192d34e5");
    }
    if (recorderThread_.joinable())
    {
        // A run that failed while recording leaves its recorder thread and recordings
        // behind until a stop; the new run must not start on top of them.
        lock.unlock();
        StopBuffer(0);
        lock.lock();
        // Another caller may have started a run, or an earlier one may not have ended, while the
        // mutex was free.
        if (IsRunningState(recorderState_) || recorderThread_.joinable())
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.310553a6192d34e5");
        }
    }
    recorderCallback_ = {};
    if (sessionConfig_.recorderStateCallbackFactory)
    {
        try
        {
            recorderCallback_ = sessionConfig_.recorderStateCallbackFactory();
        }
        catch (...)
        {
            if (sessionConfig_.reportFeedbackFailure)
            {
                sessionConfig_.reportFeedbackFailure();
            }
        }
    }
    config_ = std::move(config);
    availableEventInputs_.clear();
    for (const ReplayCaptureInputSlot& input : config_.inputs)
    {
        // Slot 0 is not offered for event marks, and an input that shares its slot with another is
        // listed once.
        if (input.slot != 0 && std::find(availableEventInputs_.begin(), availableEventInputs_.end(), input.slot) ==
                                   availableEventInputs_.end())
        {
            availableEventInputs_.push_back(input.slot);
        }
    }
    NormalizeEventInputSelectionLocked();
    const std::size_t available = availableEventInputs_.size();
    for (std::size_t channel = 0; channel < 4; ++channel)
    {
        if (available == 0)
        {
            channelInputs_[channel] = 0;
        }
        else if (std::find(availableEventInputs_.begin(), availableEventInputs_.end(), channelInputs_[channel]) ==
                 availableEventInputs_.end())
        {
            // Channels whose input is gone get one by position, wrapping round when there are
            // fewer inputs than channels. With inputs 1 and 2 and the default assignment 1, 2, 3,
            // 4, the first two stay and the last two become 1 and 2. Channels still at 0 from a
            // run without inputs are filled the same way.
            channelInputs_[channel] = availableEventInputs_[channel < available ? channel : channel % available];
        }
    }
    liveMode_ = 2;
    PublishRecorderStateLocked(false);
    reviewPosition_ = 0;

    recorderState_ = kReplayRecorderStarting;
    PublishRecorderStateLocked(false);
    lastFailure_ = OkReplayResult();
    stopRequested_ = false;
    recorded_ = {};
    counters_.Reset();
    // StopBuffer waits for this flag, so one left from an earlier run would make it believe the
    // new recorder had already finished.
    recorderFinished_ = false;

    // Shared exit for a failed start, called with the mutex held. The result of a rollback becomes
    // lastFailure_, so the stored error and the returned one are the same.
    const auto failStart = [&](ReplayResult failure, bool rollBack)
    {
        recorderState_ = kReplayRecorderFailed;
        PublishRecorderStateLocked(false);
        lastFailure_ = rollBack ? RollbackFailedRecordingStartLocked(std::move(failure)) : std::move(failure);
        recorderFinished_ = true;
        return lastFailure_;
    };
    if (ReplayResult prepared = PrepareSessionDirectoryLocked(); prepared.Failed())
    {
        // No rollback here: the folder could not be prepared and no recording has been opened in
        // it, so its contents are left alone.
        return failStart(std::move(prepared), false);
    }
    // A session taken up again continues its timeline: the recordings start after what
    // it already holds.
    counters_.RecordSpan(recorded_.earliestCapturedTime, recorded_.latestCapturedTime);
    if (config_.lowDiskReserveBytes != 0)
    {
        unsigned error = 0;
        if (ReplayStorageIsLow(config_, config_.lowDiskReserveBytes, nullptr, error))
        {
            // The start is refused in both cases; a nonzero error code selects its own message and
            // is passed on with it.
            return failStart(
                error != 0
                    ? MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.b161c9d6701f2d6a", {}, error)
                    : MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.40ace6f45c369a12"),
                true);
        }
    }
    ReplayResult opened;
    try
    {
        // A missing factory and a factory that returns null end alike, as an invalid state.
        recordings_ = sessionConfig_.recordings ? sessionConfig_.recordings() : nullptr;
        opened = recordings_ ? recordings_->Start(config_, RecordingInputs(config_), sessionFolder_, counters_)
                             : MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.0f76b42f0eb46233");
    }
    catch (...)
    {
        opened = MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.81fa62875f33b25f");
    }
    if (opened.Failed())
    {
        return failStart(std::move(opened), true);
    }
    // Set before the manifest is written, because the live files are listed only when this flag is
    // up.
    recordingsOpen_ = true;
    PersistManifestLocked();

    // Audio taps are registered, refreshed and removed with the session mutex free. A stop can
    // therefore slip in here, which is why the state is tested again after the lock is retaken.
    lock.unlock();
    ReplayResult tapped;
    try
    {
        tapped = recordings_->RegisterAudioTaps();
    }
    catch (...)
    {
        tapped = MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.81fa62875f33b25f");
    }
    if (tapped.Failed())
    {
        // Files must not keep growing behind a start the caller was told failed: the
        // recordings stop, the taps go and the folder is rolled back as for any failed start.
        recordings_->RemoveAudioTaps();
        lock.lock();
        return failStart(std::move(tapped), true);
    }
    lock.lock();
    // The state has left Starting if StopBuffer ran during the gap or if the manifest write above
    // failed. The recordings are closed and the taps removed before returning. The helper takes
    // the mutex itself, hence the unlock around it.
    if (recorderState_ != kReplayRecorderStarting)
    {
        lock.unlock();
        StopRecordingsNoThrow(5000);
        lock.lock();
        recorderFinished_ = true;
        return lastFailure_;
    }
    // The state is set before the thread starts, since the recorder loop asks recordingLocked
    // whether it should carry on. Observers hear of it only once the thread exists, so a failed
    // launch is reported as Failed without Recording ever being announced.
    recorderState_ = kReplayRecorderRecording;
    liveMode_ = 1;
    reviewPosition_ = counters_.latestCapturedTime.load();
    try
    {
        recorderThread_ = std::thread([this] { RunRecorder(); });
    }
    catch (...)
    {
        return failStart(MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.81fa62875f33b25f"), true);
    }
    PublishRecorderStateLocked(false);
    return OkReplayResult();
}

// Closes the open recordings and moves their segments into the closed list. If they are already
// closed, only the audio taps are removed, so a repeated call adds no segments.
void ReplayBufferSession::StopRecordingsNoThrow(std::uint32_t timeoutMilliseconds) noexcept
{
    try
    {
        std::unique_lock lock(mutex_);
        if (!recordings_ || !recordingsOpen_)
        {
            if (recordings_)
            {
                lock.unlock();
                recordings_->RemoveAudioTaps();
            }
            return;
        }
        ReplayInputRecordings* recordings = recordings_.get();
        lock.unlock();
        // Closing may use up the whole timeout, so it runs without the mutex and calls such as
        // Snapshot are not held up by it.
        std::vector<ReplayBufferSegmentSnapshot> closed = recordings->Close(timeoutMilliseconds);
        ReplayResult failure = recordings->CloseFailure();
        recordings->RemoveAudioTaps();
        lock.lock();
        // The flag drops and the segments join the closed list under one hold of the mutex, so
        // nobody sees the flag down with the list still short. Segments that did close are kept
        // even when a close failure follows.
        recordingsOpen_ = false;
        for (ReplayBufferSegmentSnapshot& segment : closed)
        {
            recorded_.closedSegmentBytes += segment.sizeBytes;
            recorded_.closedSegments.push_back(std::move(segment));
        }
        if (failure.Failed())
        {
            FailLocked(std::move(failure));
        }
    }
    catch (...)
    {
    }
}

// Ends the run and collects its thread and files; with nothing to stop it succeeds at once. A
// nonzero timeout limits the wait for the recorder and then, separately, the closing of the
// recordings, so the whole call can take longer than the value given.
ReplayResult ReplayBufferSession::StopBuffer(std::uint32_t timeoutMilliseconds)
{
    std::unique_lock lock(mutex_);
    if (IsRunningState(recorderState_))
    {
        stopRequested_ = true;
        recorderState_ = kReplayRecorderStopping;
        PublishRecorderStateLocked(false);
    }
    else if (!recorderThread_.joinable())
    {
        return OkReplayResult();
    }
    else
    {
        stopRequested_ = true;
        // A run that has already failed keeps that state through the stop, so its error can still
        // be returned at the end.
        if (recorderState_ != kReplayRecorderFailed)
        {
            recorderState_ = kReplayRecorderStopping;
            PublishRecorderStateLocked(false);
        }
    }
    lock.unlock();
    recorderWake_.notify_all();
    lock.lock();
    if (timeoutMilliseconds != 0 && recorderThread_.joinable())
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        if (!recorderFinishedSignal_.wait_until(lock, deadline, [this] { return recorderFinished_; }))
        {
            // After a timeout the thread stays in its member and the state stays Stopping, so a
            // later call can pick up the stop where this one gave up.
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.3bc66bf75169492f");
        }
    }
    // Taken out under the mutex so that only one caller joins it. The mutex is released before the
    // join because the recorder needs it to reach its end.
    std::thread thread = std::move(recorderThread_);
    lock.unlock();
    if (thread.joinable())
    {
        thread.join();
    }
    StopRecordingsNoThrow(timeoutMilliseconds != 0 ? timeoutMilliseconds : kDefaultStopWaitMilliseconds);
    lock.lock();
    // Closing the recordings may have turned the state to Failed in the meantime, and that must
    // not be covered by Stopped.
    if (recorderState_ == kReplayRecorderStopping)
    {
        recorderState_ = kReplayRecorderStopped;
        PublishRecorderStateLocked(false);
    }
    liveMode_ = 2;
    PublishRecorderStateLocked(false);
    stopRequested_ = false;
    PersistManifestLocked();
    // A failed write above leaves a stop request behind that no run will answer.
    stopRequested_ = false;
    // The state is read after the manifest write, so a stop whose final write failed reports that
    // error.
    return recorderState_ == kReplayRecorderFailed ? lastFailure_ : OkReplayResult();
}

// Hands one pruning pass its view of the session. It runs on the recorder thread through the prune
// callback; the entries ending in Locked rely on the pass holding the mutex, while setFailure
// takes it itself.
void ReplayBufferSession::PruneOnce()
{
    ReplayPruneHost host;
    host.mutex = &mutex_;
    host.segments = &recorded_;
    host.config = &config_;
    host.stoppedLocked = [this] { return stopRequested_ || recorderState_ != kReplayRecorderRecording; };
    host.liveBytesLocked = [this]
    {
        // The live files follow the closed segments in the current list.
        const std::vector<ReplayBufferSegmentSnapshot> segments = CurrentSegmentsLocked();
        std::uint64_t bytes = 0;
        // Starting at the number of closed segments leaves only the live ones: with 5 closed and 2
        // live files, indices 5 and 6 are added up.
        for (std::size_t index = recorded_.closedSegments.size(); index < segments.size(); ++index)
        {
            bytes += segments[index].sizeBytes;
        }
        return bytes;
    };
    host.recordingsOpenLocked = [this] { return recordingsOpen_; };
    // Asked while the pass holds the session mutex.
    host.storageIsLow = [this](unsigned& error)
    { return ReplayStorageIsLow(config_, config_.lowDiskReserveBytes, nullptr, error); };
    host.failLocked = [this](ReplayResult failure) { FailLocked(std::move(failure)); };
    host.setFailure = [this](ReplayResult failure)
    {
        std::lock_guard lock(mutex_);
        FailLocked(std::move(failure));
    };
    // Records an error without changing the state or asking for a stop, so unlike failLocked it
    // lets the recording go on.
    host.setLastFailureLocked = [this](ReplayResult failure) { lastFailure_ = std::move(failure); };
    host.persistManifestLocked = [this] { PersistManifestLocked(); };
    // The suffix carries the current Unix time in milliseconds, so names made at different times
    // differ, for example .prune-1700000000000.
    host.quarantineSuffix = [] { return L".prune-" + std::to_wstring(UnixMilliseconds()); };
    PruneReplaySegments(host);
}

// Body of the recorder thread. It wires the session into the recorder loop and stays in it until
// the loop ends. To rotate, closeRecordings finishes the current files and openRecordingsLocked
// continues with the same recordings object.
void ReplayBufferSession::RunRecorder()
{
    ReplayRecorderLoopHost host;
    host.mutex = &mutex_;
    host.wake = &recorderWake_;
    host.finished = &recorderFinishedSignal_;
    host.interval = sessionConfig_.recorderInterval;
    host.stopRequestedLocked = [this] { return stopRequested_; };
    host.recordingLocked = [this] { return recorderState_ == kReplayRecorderRecording; };
    host.failedLocked = [this] { return recorderState_ == kReplayRecorderFailed; };
    host.shouldRotateLocked = [this]
    {
        // The counters are merged first, so the length of the running file is judged by the newest
        // captured time and not by the one from the last manifest write. The start is that of the
        // first live file, or 0 when there is none.
        SyncCapturedSpanLocked();
        const std::vector<ReplayLiveRecording> live =
            recordings_ && recordingsOpen_ ? recordings_->Live() : std::vector<ReplayLiveRecording>{};
        const std::int64_t first = live.empty() ? 0 : live.front().startTime;
        return ReplayRecordingShouldRotate(recorderState_, recordingsOpen_, first, recorded_.latestCapturedTime,
                                           config_.mediaFileDurationSeconds);
    };
    host.closeRecordings = [this]
    {
        std::unique_lock lock(mutex_);
        ReplayInputRecordings* recordings = recordings_.get();
        lock.unlock();
        // The files are closed with the mutex free, since this may take as long as the default
        // wait.
        std::vector<ReplayBufferSegmentSnapshot> closed = recordings != nullptr
                                                              ? recordings->Close(kDefaultStopWaitMilliseconds)
                                                              : std::vector<ReplayBufferSegmentSnapshot>{};
        ReplayResult failure = recordings != nullptr ? recordings->CloseFailure() : OkReplayResult();
        lock.lock();
        recordingsOpen_ = false;
        for (ReplayBufferSegmentSnapshot& segment : closed)
        {
            recorded_.closedSegmentBytes += segment.sizeBytes;
            recorded_.closedSegments.push_back(std::move(segment));
        }
        if (failure.Failed())
        {
            FailLocked(std::move(failure));
        }
        // Written after a possible FailLocked, so the manifest records the failed state along with
        // the segments that were closed.
        PersistManifestLocked();
    };
    host.openRecordingsLocked = [this]
    {
        ReplayResult opened =
            recordings_ ? recordings_->Continue()
                        : MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.0f76b42f0eb46233");
        if (opened.Succeeded())
        {
            // Raised before the manifest is written so that the newly opened files are listed in
            // it. If continuing fails, the flag stays down and the error goes back to the loop.
            recordingsOpen_ = true;
            PersistManifestLocked();
        }
        return opened;
    };
    host.prune = [this] { PruneOnce(); };
    host.refreshAudioTaps = [this]
    {
        std::unique_lock lock(mutex_);
        ReplayInputRecordings* recordings = recordingsOpen_ ? recordings_.get() : nullptr;
        lock.unlock();
        if (recordings != nullptr)
        {
            recordings->RefreshAudioTaps();
        }
    };
    host.setFailure = [this](ReplayResult failure)
    {
        std::lock_guard lock(mutex_);
        FailLocked(std::move(failure));
    };
    // This sets the flag that a StopBuffer call with a timeout is waiting for.
    host.markFinishedLocked = [this] { recorderFinished_ = true; };
    RunReplayRecorderLoop(host);
}

ReplayBufferSnapshot ReplayBufferSession::Snapshot() const
{
    std::lock_guard lock(mutex_);
    // Works on a copy because the method is const, and merges the counters by the same rules as
    // SyncCapturedSpanLocked. A change to one has to be made in the other, or snapshots and
    // manifests will disagree.
    ReplayRecordedSegments recorded = recorded_;
    const std::int64_t earliest = counters_.earliestCapturedTime.load();
    if (earliest != 0 && (recorded.earliestCapturedTime == 0 || earliest < recorded.earliestCapturedTime))
    {
        recorded.earliestCapturedTime = earliest;
    }
    recorded.latestCapturedTime = std::max(recorded.latestCapturedTime, counters_.latestCapturedTime.load());
    recorded.capturedVideoFrames = counters_.capturedVideoFrames.load();
    recorded.capturedAudioBlocks = counters_.capturedAudioBlocks.load();
    const std::vector<ReplayLiveRecording> live =
        recordings_ && recordingsOpen_ ? recordings_->Live() : std::vector<ReplayLiveRecording>{};
    return BuildReplayBufferSnapshot(config_, recorderState_, sessionFolder_, recorded, live, lastFailure_);
}

// Tells which feeds the recorder needs at the moment. The list is empty unless a run is starting,
// recording or stopping, and two inputs on the same feed give two entries.
ReplayCaptureDemandSnapshot ReplayBufferSession::CaptureDemand() const
{
    std::lock_guard lock(mutex_);
    ReplayCaptureDemandSnapshot demand;
    demand.recorderState = recorderState_;
    demand.lastSettledState = lastSettledState_;
    if (IsRunningState(recorderState_))
    {
        for (const ReplayCaptureInputSlot& input : RecordingInputs(config_))
        {
            demand.feeds.push_back(input.visualFeed);
        }
    }
    return demand;
}

ReplayResult ReplayBufferSession::SetEventMarkSettings(std::int64_t preRollSeconds, std::int64_t postRollSeconds,
                                                       bool sortNewByTime)
{
    // Both ends are allowed, so 0 and 60 pass while -1 and 61 do not. The check comes before the
    // cast to unsigned below, where a negative value would turn into a huge one.
    const auto inRange = [](std::int64_t seconds) { return seconds >= 0 && seconds <= 60; };
    if (!inRange(preRollSeconds) || !inRange(postRollSeconds))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.5c056ba63dd75bf3");
    }
    std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.9f38e76bb86e");
    }
    // The values reach the manifest with its next write. A later StartBuffer replaces the whole
    // configuration, these settings included.
    config_.settings.preRollSeconds = static_cast<std::uint64_t>(preRollSeconds);
    config_.settings.postRollSeconds = static_cast<std::uint64_t>(postRollSeconds);
    config_.settings.sortNewByTime = sortNewByTime;
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::ToggleEventInput(std::uint32_t slot)
{
    std::lock_guard lock(mutex_);
    return ToggleReplayEventInput(availableEventInputs_, eventInputSelection_, slot);
}

// Fixes the moment of an event mark while the recording runs, and writes the time and the selected
// inputs into the request. The inputs are filled in before the checks, so they are set even when
// the call fails.
ReplayResult ReplayBufferSession::CaptureEventMarkPosition(ReplayEventMarkRequest& request)
{
    std::lock_guard lock(mutex_);
    request.selected_input_slots = eventInputSelection_;
    if (!started_ || recorderState_ != kReplayRecorderRecording)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.7bfb640e05d85aef");
    }
    const std::int64_t earliest = counters_.earliestCapturedTime.load();
    const std::int64_t latest = counters_.latestCapturedTime.load();
    // Equal ends, including 0 and 0 before anything is captured, leave no span in which a mark
    // could lie.
    if (latest <= earliest)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.7cfc774c7e6dce4d");
    }
    if (request.time_source == ReplayEventMarkRequest::TimeSource::Automatic)
    {
        // Automatic is settled here: the newest captured time while live, otherwise the current
        // position.
        request.time_source =
            liveMode_ == 1 ? ReplayEventMarkRequest::TimeSource::Newest : ReplayEventMarkRequest::TimeSource::Position;
    }
    ReplayMarkPosition position{liveMode_, reviewPosition_,      earliest,
                                latest,    config_.fpsNumerator, config_.fpsDenominator};
    bool parked = false;
    ReplayResult resolved = ResolveReplayMarkTimestamp(position, static_cast<std::uint32_t>(request.time_source),
                                                       request.timestamp_ns, parked);
    // Resolving works on a copy of the position. Only when it reports parked are the position and
    // live mode taken back into the session and announced.
    if (parked)
    {
        reviewPosition_ = position.reviewPosition;
        liveMode_ = position.liveMode;
        PublishRecorderStateLocked(false);
    }
    return resolved;
}

// Adds an event mark to the given catalog. A request with a timestamp of 1 or more is used as it
// stands; anything lower has its moment captured first. The catalog comes in by value and the
// outcome is returned, so the session itself keeps no copy.
ReplayEventMarkResult ReplayBufferSession::MarkEvent(ReplayEventMarkRequest request, ReplayCatalogSnapshot catalog)
{
    ReplayEventMarkResult failed;
    if (request.timestamp_ns < 1)
    {
        if (ReplayResult captured = CaptureEventMarkPosition(request); captured.Failed())
        {
            failed.result = std::move(captured);
            return failed;
        }
    }
    // The capture above released the mutex, so the recording may have stopped or changed since;
    // the state and the span are read and checked again.
    std::lock_guard lock(mutex_);
    const std::int64_t earliest = counters_.earliestCapturedTime.load();
    const std::int64_t latest = counters_.latestCapturedTime.load();
    if (!started_)
    {
        failed.result =
            MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.eb7226b664d9");
    }
    else if (recorderState_ != kReplayRecorderRecording)
    {
        failed.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.6318c054a3b6eff1");
    }
    else if (!request.buffer_id.empty() && request.buffer_id != config_.sessionName)
    {
        failed.result = MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.6bb3cff5b53c842a");
    }
    else if (latest <= earliest)
    {
        failed.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.135fd2b54f798041");
    }
    if (failed.result.Failed())
    {
        return failed;
    }
    // Automatic can still appear here only if the caller supplied the timestamp, because a
    // successful capture replaces it. In that case the current live mode decides.
    const bool live = request.time_source == ReplayEventMarkRequest::TimeSource::Newest ||
                      (request.time_source == ReplayEventMarkRequest::TimeSource::Automatic && liveMode_ == 1);
    request.buffer_id = config_.sessionName;
    catalog.session_directory = sessionFolder_;
    catalog.buffer_id = config_.sessionName;
    const std::vector<ReplayBufferSegmentSnapshot> segments = CurrentSegmentsLocked();
    // The requested slots are matched against the configured inputs before the catalog is touched,
    // so a bad slot leaves no partly added event.
    if (ReplayResult slots = NormalizeReplayEventInputSlots(config_.inputs, request.input_slots); slots.Failed())
    {
        failed.result = std::move(slots);
        return failed;
    }
    // Copied out first, because the request itself is moved away in the same call that needs its
    // timestamp.
    const std::int64_t mark = request.timestamp_ns;
    return MarkReplayEventInCatalog(std::move(catalog), std::move(request), config_.settings, earliest, latest, mark,
                                    live, segments);
}

} // namespace Orvex::Native::Replay
