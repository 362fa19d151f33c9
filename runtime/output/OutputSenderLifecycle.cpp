/*
 * Carries a sender session from start to stop for its video and audio workers. BeginStart opens a
 * run, LaunchWorkers starts the threads, StopWorkers ends them and FinishStop settles the final
 * state. The state mutex guards the snapshot and the last error, a second mutex guards the exit
 * flags, and the stop flag is atomic so workers can poll it without a lock. Starting and Stopping
 * leave settledState as it was.
 */
#include "runtime/output/OutputSenderLifecycle.h"

#include <chrono>

namespace Orvex::Native::Output
{

OutputSenderLifecycle::OutputSenderLifecycle(const OutputSessionSnapshot& snapshot, Observer observer)
    : sessionId_(snapshot.sessionId), observer_(std::move(observer)), snapshot_(snapshot), lastError_(OkOutputResult())
{
}

void OutputSenderLifecycle::NotifyLocked()
{
    // Runs with the state mutex held, so observers see changes in order. The mutex is not
    // recursive: an observer that calls back into Snapshot, Edit or MarkFailed on the same thread
    // would deadlock.
    if (observer_)
    {
        observer_(snapshot_, false);
    }
}

bool OutputSenderLifecycle::BeginStart(bool busy)
{
    std::lock_guard lock(stateMutex_);
    if (snapshot_.state == OutputSessionState::Starting || snapshot_.state == OutputSessionState::Running || busy)
    {
        return false;
    }
    // A new start is the only way out of Failed.
    snapshot_.state = OutputSessionState::Starting;
    NotifyLocked();
    snapshot_.errorMessage.clear();
    snapshot_.errorMessageId.clear();
    lastError_ = OkOutputResult();
    return true;
}

void OutputSenderLifecycle::SetRunningUnlessFailed()
{
    std::lock_guard lock(stateMutex_);
    // A worker can fail before the launching thread gets here; its Failed state must not be
    // overwritten.
    if (snapshot_.state != OutputSessionState::Failed)
    {
        snapshot_.state = OutputSessionState::Running;
        snapshot_.settledState = OutputSessionState::Running;
        NotifyLocked();
    }
}

void OutputSenderLifecycle::MarkFailed(OutputResult result)
{
    // Raised before taking the lock, so the other worker learns of the failure even while an
    // observer holds the mutex.
    stopRequested_ = true;
    std::lock_guard lock(stateMutex_);
    // The texts are copied out before result is moved into lastError_.
    snapshot_.errorMessage = result.message;
    snapshot_.errorMessageId = result.localizationKey;
    lastError_ = std::move(result);
    snapshot_.state = OutputSessionState::Failed;
    snapshot_.settledState = OutputSessionState::Failed;
    NotifyLocked();
}

void OutputSenderLifecycle::RequestStopForShutdown()
{
    stopRequested_ = true;
    try
    {
        std::lock_guard lock(stateMutex_);
        if (snapshot_.state != OutputSessionState::Failed)
        {
            snapshot_.state = OutputSessionState::Stopping;
            NotifyLocked();
        }
    }
    catch (...)
    {
    }
}

void OutputSenderLifecycle::PublishState() const
{
    std::lock_guard lock(stateMutex_);
    if (observer_)
    {
        observer_(snapshot_, true);
    }
}

OutputSessionSnapshot OutputSenderLifecycle::Snapshot(const std::function<void(OutputSessionSnapshot&)>& fill) const
{
    std::lock_guard lock(stateMutex_);
    OutputSessionSnapshot copy = snapshot_;
    fill(copy);
    return copy;
}

void OutputSenderLifecycle::Edit(const std::function<void(OutputSessionSnapshot&)>& edit)
{
    std::lock_guard lock(stateMutex_);
    edit(snapshot_);
}

OutputResult OutputSenderLifecycle::LaunchWorkers(std::thread& video, std::function<void()> videoBody,
                                                  std::thread& audio, bool withAudio, std::function<void()> audioBody,
                                                  std::wstring_view failureKey)
{
    if (!withAudio)
    {
        // Without a body the audio exit flag starts out true, so a stop does not wait for a worker
        // that never runs.
        audioBody = nullptr;
    }
    stopRequested_ = false;
    {
        // Reset before the threads exist. Done later, it could erase the exit of a worker that
        // ended at once, and an unlimited wait would never return.
        std::lock_guard lock(workerMutex_);
        videoWorkerExited_ = false;
        audioWorkerExited_ = !audioBody;
    }
    try
    {
        video = std::thread(std::move(videoBody));
        if (audioBody)
        {
            audio = std::thread(std::move(audioBody));
        }
    }
    catch (...)
    {
        // If the audio thread cannot be created, the video worker is already running. The stop
        // flag ends it, and its exit flag is left for the worker itself to set; a thread that
        // never started is marked as exited here.
        stopRequested_ = true;
        {
            std::lock_guard lock(workerMutex_);
            videoWorkerExited_ = videoWorkerExited_ || !video.joinable();
            audioWorkerExited_ = audioWorkerExited_ || !audio.joinable();
        }
        workerExited_.notify_all();
        OutputResult failure = MakeLocalizedOutputResult(OutputErrorCode::Failed, failureKey, sessionId_);
        MarkFailed(failure);
        return failure;
    }
    SetRunningUnlessFailed();
    return OkOutputResult();
}

OutputResult OutputSenderLifecycle::StopWorkers(std::thread& video, std::thread& audio,
                                                std::int64_t timeoutMilliseconds, std::wstring_view timeoutKey)
{
    RequestStopForShutdown();
    // Joining has no time-out, so the wait on the exit flags comes first. After a time-out both
    // threads stay joinable and the stop can be tried again.
    if (!WaitForWorkers(timeoutMilliseconds))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::TimedOut, timeoutKey, sessionId_);
    }
    if (video.joinable())
    {
        video.join();
    }
    if (audio.joinable())
    {
        audio.join();
    }
    return OkOutputResult();
}

void OutputSenderLifecycle::WorkerExited(bool video)
{
    {
        std::lock_guard lock(workerMutex_);
        (video ? videoWorkerExited_ : audioWorkerExited_) = true;
    }
    workerExited_.notify_all();
}

bool OutputSenderLifecycle::WaitForWorkers(std::int64_t timeoutMilliseconds)
{
    std::unique_lock lock(workerMutex_);
    // Tested under the lock before and after sleeping, so neither an early exit nor a spurious
    // wake-up is misread.
    const auto exited = [this] { return videoWorkerExited_ && audioWorkerExited_; };
    if (timeoutMilliseconds < 0)
    {
        workerExited_.wait(lock, exited);
        return true;
    }
    return workerExited_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), exited);
}

OutputResult OutputSenderLifecycle::FinishStop()
{
    std::lock_guard lock(stateMutex_);
    // The error recorded during the run outlives Stopping, so a stop after a failure ends as
    // Failed and returns that failure again.
    const bool failed = lastError_.Failed();
    snapshot_.state = failed ? OutputSessionState::Failed : OutputSessionState::Stopped;
    snapshot_.settledState = snapshot_.state;
    NotifyLocked();
    return failed ? lastError_ : OkOutputResult();
}

} // namespace Orvex::Native::Output
