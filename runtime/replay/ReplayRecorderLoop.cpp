/*
 * Drives recording on the calling thread, one pass at a time, through the host's callables. A pass
 * decides under the mutex whether to rotate the files, and at its end decides under it again
 * whether another pass follows. Every way out of the passes, exceptions included, leads to the
 * finished mark.
 */
#include "runtime/replay/ReplayRecorderLoop.h"

#include <exception>

namespace Orvex::Native::Replay
{
namespace
{

// One pass; false when the loop must end.
bool RunPass(ReplayRecorderLoopHost& host)
{
    std::unique_lock lock(*host.mutex);
    const auto until = std::chrono::steady_clock::now() + host.interval;
    host.wake->wait_until(lock, until, [&] { return host.stopRequestedLocked(); });
    if (host.stopRequestedLocked())
    {
        return false;
    }
    const bool rotate = host.shouldRotateLocked();
    lock.unlock();

    if (rotate)
    {
        host.closeRecordings();
        // The mutex was free while the files were being closed, so a stop may have come in;
        // without asking again, new files would be opened for a session that is ending.
        lock.lock();
        if (host.stopRequestedLocked() || !host.recordingLocked())
        {
            return false;
        }
        ReplayResult opened;
        try
        {
            opened = host.openRecordingsLocked();
        }
        catch (...)
        {
            opened = MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.cb9a71211c16e0a1");
        }
        // Released first because the failure callable is called without the mutex.
        lock.unlock();
        if (opened.Failed())
        {
            host.setFailure(std::move(opened));
            return false;
        }
    }

    host.prune();
    if (host.refreshAudioTaps)
    {
        host.refreshAudioTaps();
    }

    lock.lock();
    return !host.stopRequestedLocked() && !host.failedLocked();
}

} // namespace

void RunReplayRecorderLoop(ReplayRecorderLoopHost& host) noexcept
{
    try
    {
        while (RunPass(host))
        {
        }
    }
    catch (...)
    {
        try
        {
            host.setFailure(MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.a7fe7d079823c2b2"));
        }
        catch (...)
        {
            // Nothing is left to report to; the loop still ends and says so.
        }
    }
    {
        // Set under the mutex so that a waiter testing the mark under the same mutex cannot miss
        // the change.
        std::lock_guard lock(*host.mutex);
        host.markFinishedLocked();
    }
    host.finished->notify_all();
}

} // namespace Orvex::Native::Replay
