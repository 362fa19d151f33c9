#pragma once

// The state rules the NDI and OMT sender sessions share: the live snapshot and its
// observer, the recorded failure (the latest wins), the stop flag their workers and
// pacer read, and the exit flags a stop waits on.
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace Orvex::Native::Output
{

class OutputSenderLifecycle
{
public:
    using Observer = std::function<void(const OutputSessionSnapshot&, bool republish)>;

    OutputSenderLifecycle(const OutputSessionSnapshot& snapshot, Observer observer);

    // Starting, with the failure of a previous run forgotten; false (nothing changed)
    // while Starting or Running or while `busy` (workers or a runtime left).
    bool BeginStart(bool busy);
    // Running unless a failure came first.
    void SetRunningUnlessFailed();
    // Raises the stop flag and records the failure in the live snapshot.
    void MarkFailed(OutputResult result);
    // Raises the stop flag; Stopping unless Failed. An observer's exception is dropped.
    void RequestStopForShutdown();
    void PublishState() const;
    // A copy of the live snapshot, completed by `fill` under the state lock.
    OutputSessionSnapshot Snapshot(const std::function<void(OutputSessionSnapshot&)>& fill) const;
    void Edit(const std::function<void(OutputSessionSnapshot&)>& edit);

    // Launches the video worker and, when `withAudio`, the audio worker, then Running
    // unless a failure came first; a launch that throws ends Failed with `failureKey`.
    OutputResult LaunchWorkers(std::thread& video, std::function<void()> videoBody, std::thread& audio, bool withAudio,
                               std::function<void()> audioBody, std::wstring_view failureKey);
    // Raises the stop flag and joins both workers; TimedOut with `timeoutKey` (the
    // workers left running) when they do not end within the time-out.
    OutputResult StopWorkers(std::thread& video, std::thread& audio, std::int64_t timeoutMilliseconds,
                             std::wstring_view timeoutKey);
    // A worker's last act.
    void WorkerExited(bool video);
    // Until both workers exited; a negative time-out waits without limit. False when
    // the time-out passed first.
    bool WaitForWorkers(std::int64_t timeoutMilliseconds);
    // Stopped, or Failed with the recorded failure, which is returned.
    OutputResult FinishStop();

    std::atomic<bool>& StopFlag() noexcept { return stopRequested_; }
    bool StopRequested() const noexcept { return stopRequested_.load(); }
    const std::wstring& SessionId() const noexcept { return sessionId_; }

private:
    void NotifyLocked();

    const std::wstring sessionId_;
    const Observer observer_;
    mutable std::mutex stateMutex_;
    OutputSessionSnapshot snapshot_;
    OutputResult lastError_;
    std::atomic<bool> stopRequested_{false};
    std::mutex workerMutex_;
    std::condition_variable workerExited_;
    bool videoWorkerExited_ = true;
    bool audioWorkerExited_ = true;
};

} // namespace Orvex::Native::Output
