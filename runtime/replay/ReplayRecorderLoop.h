#pragma once

// The recorder thread of a replay buffer: every pass (250 ms apart) it continues the
// input recordings in new files once the current ones are long enough, then prunes
// old segments, until the session asks it to stop or the recording fails. It never
// holds the session mutex across closing files or pruning.

#include "runtime/replay/ReplayResult.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace Orvex::Native::Replay
{

// What the loop needs of its session. Every `...Locked` callable is called with
// `mutex` held, the others without it.
struct ReplayRecorderLoopHost
{
    std::mutex* mutex = nullptr;
    // Notified when a stop is requested.
    std::condition_variable* wake = nullptr;
    // Notified once the loop has ended.
    std::condition_variable* finished = nullptr;
    std::chrono::milliseconds interval{250};
    std::function<bool()> stopRequestedLocked;
    // The session is recording (state 3).
    std::function<bool()> recordingLocked;
    std::function<bool()> failedLocked;
    std::function<bool()> shouldRotateLocked;
    // Closes every open recording into a closed segment and stores the manifest.
    std::function<void()> closeRecordings;
    // Opens the next files of every input; may throw.
    std::function<ReplayResult()> openRecordingsLocked;
    std::function<void()> prune;
    // Called without the mutex after every pass's pruning; may be empty.
    std::function<void()> refreshAudioTaps;
    // Stores the failure, fails the recording and asks the loop to stop.
    std::function<void(ReplayResult)> setFailure;
    std::function<void()> markFinishedLocked;
};

// Runs until a stop is requested or the recording fails; never throws. The finished
// mark is set, and `finished` notified, exactly once at the end.
void RunReplayRecorderLoop(ReplayRecorderLoopHost& host) noexcept;

} // namespace Orvex::Native::Replay
