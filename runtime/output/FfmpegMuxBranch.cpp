// A mux session's destination writers: the queue the producer feeds, the writer loop
// that opens, writes and finalizes the destination, the reconnect of a failing
// network destination and the backup recording of a live broadcast.

#include "runtime/output/FfmpegMuxSessionState.h"
#include "runtime/output/MuxDestinationOptions.h"
#include "runtime/output/MuxSessionRules.h"
#include "runtime/output/RecordingPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <tuple>

namespace Orvex::Native::Output
{

namespace
{

using State = FfmpegMuxSession::State;
using Branch = State::Branch;

// Numbers the writers across the whole process from 1 up, so that diagnostic lines from concurrent
// sessions can be told apart by their branch value.
std::atomic<std::uint64_t> g_nextBranchId{1};

} // namespace

Branch::Branch(State& owner) : state(owner), branchId(g_nextBranchId.fetch_add(1))
{
    // One entry for each configured audio input. The -1 cannot raise the maximum that WorkerMain
    // takes over these values for the backup duration.
    audioWrittenEndNs.assign(state.config.audioInputs.size(), -1);
}

// Asks the worker to finish and blocks until it has. A file writer still writes its queued items
// first, so this can take as long as those writes and the finalizing need. The lock is released
// before the join because the worker takes the same mutex in its loop and in FinishWriter.
Branch::~Branch()
{
    {
        const std::lock_guard lock(mutex);
        finishRequested = true;
        wake.notify_all();
    }
    if (worker.joinable())
    {
        worker.join();
    }
}

// Kept apart from the constructor because the worker reads the branch's fields without further
// setup: isNetwork, target, the queue and the rest must be assigned before this call, as
// StartBackupWriter does.
void Branch::StartWorker()
{
    worker = std::thread([this] { WorkerMain(); });
}

// Only raises the flag and returns. The worker then takes the remaining items without waiting for
// them to become due, and leaves its loop once the queue is empty.
void Branch::RequestFinish(bool markBackupClosing)
{
    const std::lock_guard lock(mutex);
    finishRequested = true;
    // FinishWriter clears backupRecording and sets finished under this same mutex, so a late
    // request cannot switch the recording flag back on after the file is done.
    if (markBackupClosing && !finished)
    {
        // The backup counts as recording until its file is finalized.
        state.backupRecording = true;
    }
    wake.notify_all();
}

// Offers an item to the queue and applies the effects the queue reports to the session's counters
// and flags. True means the producer need not care further, even if the item was dropped or the
// writer has failed; false means the item was not taken. It can block while the queue is full.
bool Branch::Push(EncodedItem item)
{
    std::unique_lock lock(mutex);
    if (finishRequested)
    {
        // A backup that is already finishing swallows the item and reports success, while any
        // other writer reports false.
        return isBackup;
    }
    const bool closing = isNetwork && state.ClosingBroadcast();
    if (failed || finished)
    {
        if (closing)
        {
            state.tailIncomplete = true;
        }
        return true;
    }
    while (true)
    {
        // The same item is offered again on each pass after a Full verdict, with a fresh clock
        // reading and a fresh look at whether the broadcast is closing.
        const MuxPushEffects effects =
            queue.Push(item, MuxSteadyNowNs(), connectionOpen, connectedAt, state.ClosingBroadcast());
        state.networkDroppedFrames += effects.networkDroppedFrames;
        if (!isBackup)
        {
            state.peakPrimaryQueueItems = std::max(state.peakPrimaryQueueItems.load(), queue.PeakItems());
            state.peakPrimaryQueueBytes = std::max(state.peakPrimaryQueueBytes.load(), queue.PeakBytes());
        }
        if (effects.staleVideoAgeNs != 0 && BroadcastDiagnosticsEnabled())
        {
            // A start time of 0 stands for no write in progress, so active_write_us prints 0 then
            // instead of the age of the clock.
            const std::int64_t writing = activeWriteStartedAt.load();
            std::fprintf(stderr,
                         "[broadcast-queue] branch=%llu bitrate=%u age_us=%lld queued_items=%zu queued_bytes=%zu "
                         "active_write_us=%lld\n",
                         static_cast<unsigned long long>(branchId),
                         state.config.snapshot.renderProfile.videoBitrateKbps,
                         static_cast<long long>(effects.staleVideoAgeNs / 1000),
                         static_cast<std::size_t>(effects.queuedItemsBeforeDrop),
                         static_cast<std::size_t>(effects.queuedBytesBeforeDrop),
                         static_cast<long long>(writing != 0 ? (MuxSteadyNowNs() - writing) / 1000 : 0));
        }
        if (effects.forceKeyFrame)
        {
            state.forceKeyFrame = true;
        }
        if (effects.queueOverflow)
        {
            state.queueOverflows += 1;
        }
        if (effects.delayBufferOverflow)
        {
            state.delayBufferOverflows += 1;
        }
        if (effects.delayBufferReset)
        {
            state.delayBufferResets += 1;
        }
        if (effects.resyncToKeyFrame)
        {
            resyncToKeyFrame = true;
        }
        if (effects.abortIo)
        {
            abortIo = true;
        }
        // Too much backlog ends the backup alone: the worker drains what is already queued and
        // finalizes the file, and later pushes return true at the top of this method, so the
        // producer carries on.
        if (effects.backupOverflow)
        {
            state.backupQueueOverflows += 1;
            finishRequested = true;
            wake.notify_all();
            state.MarkBackupFailed(BackupQueueOverflowResult());
            return true;
        }
        switch (effects.verdict)
        {
        case MuxPushVerdict::Queued:
            wake.notify_one();
            return true;
        case MuxPushVerdict::Dropped:
            if (closing)
            {
                state.tailIncomplete = true;
            }
            wake.notify_one();
            return true;
        case MuxPushVerdict::Refused:
            return false;
        case MuxPushVerdict::Full:
            break;
        }
        // A closing broadcast loses nothing before its cutoff: wait for the writer.
        wake.notify_all();
        // Waiting releases the mutex, which the writer needs to take an item out. The 50 ms limit
        // makes the loop look again at abortRequested, which may change without a notification on
        // this condition variable.
        wake.wait_for(lock, std::chrono::milliseconds(50));
        if (failed || finished)
        {
            state.tailIncomplete = true;
            return true;
        }
        if (finishRequested || state.abortRequested)
        {
            return false;
        }
    }
}

// Marks the writer as failed, after which Push discards items, and decides how far the failure
// reaches. A backup fails only itself. A lost network destination leaves the session running if a
// backup is enabled and has not failed. Otherwise the whole session fails. Passing plain as true
// skips the second case, so the session fails even with a working backup.
void Branch::RecordFailure(const OutputResult& failure, bool plain)
{
    lastError = failure;
    failed = true;
    if (isBackup)
    {
        state.MarkBackupFailed(failure);
        return;
    }
    if (!plain && isNetwork && state.backupEnabled && !state.backupFailed)
    {
        // The broadcast is lost, but its backup recording goes on.
        state.degraded = false;
        state.primaryLost = true;
        state.reconnecting = false;
        state.currentReconnectDelayMs = 0;
        const std::lock_guard lock(state.mutex);
        // Only Reconnecting is turned back into Running; a session in another state, such as one
        // being stopped, keeps it.
        if (state.snapshot.state == OutputSessionState::Reconnecting)
        {
            state.SetStateLocked(OutputSessionState::Running);
            state.Publish();
        }
        return;
    }
    state.MarkFailed(failure);
}

// Takes one item at a time, skips to a key frame when asked, opens the destination when a suitable
// item arrives, then writes. Every way out of the loop is a break, so FinishWriter runs on
// success, failure and abort alike. The branch mutex is held only while taking an item, so opening
// and writing do not block Push.
void Branch::WorkerMain()
{
    const bool recordVideo = state.config.snapshot.recordVideo;
    while (true)
    {
        EncodedItem item;
        {
            std::unique_lock lock(mutex);
            // A file writer also writes what is queued when the session is aborted: the
            // media reached the encoder and belongs in the recording.
            const auto aborted = [this] { return isNetwork && state.abortRequested; };
            wake.wait(lock, [&] { return aborted() || finishRequested || queue.FrontIsDue(state.ClosingBroadcast()); });
            if (aborted())
            {
                break;
            }
            // A finish request overrides the due check: everything left is taken at once, and the
            // loop ends only when the queue is empty.
            if (finishRequested)
            {
                if (queue.Size() == 0)
                {
                    break;
                }
            }
            else if (!queue.FrontIsDue(state.ClosingBroadcast()))
            {
                continue;
            }
            item = std::move(*queue.TakeFront());
            if (state.ClosingBroadcast())
            {
                // Taking an item made room, and while the broadcast closes a producer may be
                // waiting in Push for exactly that.
                wake.notify_all();
            }
        }
        if (resyncToKeyFrame)
        {
            if (IsMuxKeyFrame(item))
            {
                // The key frame that ends the skipping is not skipped itself; it goes on to be
                // opened or written below.
                resyncToKeyFrame.exchange(false);
            }
            else
            {
                if (isNetwork && state.ClosingBroadcast())
                {
                    state.tailIncomplete = true;
                }
                continue;
            }
        }
        if (!muxSession)
        {
            // With video recorded, the destination is opened only by a video packet that carries a
            // non-empty codec configuration. Earlier items are held in pending. Without video the
            // first item opens it.
            const bool opensDestination = item.kind == EncodedItem::Video && item.videoPacket &&
                                          item.codecConfiguration && !item.codecConfiguration->empty();
            if (recordVideo && !opensDestination)
            {
                const std::uint64_t size = MuxItemSize(item);
                // Bounds the held items by count and by bytes. Testing size on its own first also
                // keeps a huge value from wrapping the unsigned sum below the limit.
                if (pending.size() >= queueCapacity || size > MuxQueueByteLimit ||
                    pendingBytes + size > MuxQueueByteLimit)
                {
                    OutputResult late = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.2d029b507f28317b");
                    late.subcode = 2;
                    RecordFailure(late, true);
                    break;
                }
                pendingBytes += size;
                pending.push_back(std::move(item));
                continue;
            }
            const OutputResult opened = Open(item);
            if (opened.Failed())
            {
                if (Recover(item, opened))
                {
                    // Recover has either put the item back at the front of the queue or asked for
                    // a key frame, so the loop simply starts over. Held items stay in pending for
                    // the next opening.
                    continue;
                }
                // An opening that fails because of an abort is not an error. During a stop,
                // neither is a failed network opening or a canceled file opening.
                if (!state.abortRequested &&
                    !(state.stopRequested && (isNetwork || opened.code == OutputErrorCode::Canceled)))
                {
                    RecordFailure(opened, false);
                }
                break;
            }
            // Set once and kept across reconnects, so the time base does not move. Held items came
            // first: with one held at 1.00 s and the opening packet at 1.02 s, the base is 1.00 s.
            if (!firstPtsSet)
            {
                firstPtsNs = pending.empty() ? MuxItemTime(item) : MuxItemTime(pending.front());
                firstPtsSet = true;
            }
            if (isBackup)
            {
                const std::lock_guard lock(state.mutex);
                state.snapshot.broadcastBackupOutputPath = target;
                state.backupDurationNs = 0;
            }
            // Push runs on another thread and can request a resync while Open is busy. The held
            // items and the current one are then dropped, and the opened destination waits for a
            // key frame.
            if (resyncToKeyFrame)
            {
                pending.clear();
                pendingBytes = 0;
                continue;
            }
            bool heldFailed = false;
            // Held items are older than the item that opened the destination, so they are written
            // before it. A failure here is final and does not go through Recover.
            while (!pending.empty())
            {
                EncodedItem held = std::move(pending.front());
                pending.pop_front();
                pendingBytes -= MuxItemSize(held);
                if (const OutputResult written = WriteItemTraced(held); written.Failed())
                {
                    RecordFailure(written, true);
                    heldFailed = true;
                    break;
                }
            }
            if (heldFailed)
            {
                break;
            }
        }
        const OutputResult written = WriteItemTraced(item);
        if (written.Failed())
        {
            if (Recover(item, written))
            {
                continue;
            }
            if (!state.abortRequested && isNetwork)
            {
                // The lock ends with this block because RecordFailure may take state.mutex itself.
                const std::lock_guard lock(state.mutex);
                if (state.snapshot.reconnectMaximumAttempts != 0)
                {
                    state.primaryLost = true;
                }
            }
            RecordFailure(written, false);
            break;
        }
        if (isBackup)
        {
            // The duration runs from the first item to the latest end of any track. With a start
            // at 2 s, video ending at 12 s and audio at 12.5 s, it is 10.5 s. A negative result is
            // stored as 0.
            std::int64_t end = videoEndNs;
            for (const std::int64_t audioEnd : audioWrittenEndNs)
            {
                end = std::max(end, audioEnd);
            }
            state.backupDurationNs = static_cast<std::uint64_t>(std::max<std::int64_t>(0, end - firstPtsNs));
            state.backupRecording = true;
        }
        else
        {
            std::uint64_t unset = 0;
            // The exchange succeeds only while the value is 0, so the first successful write fixes
            // the connection time and later reconnects leave it alone.
            state.connectedAtNs.compare_exchange_strong(unset, static_cast<std::uint64_t>(MuxSteadyNowNs()));
            state.connected = true;
            // A reconnect counts as recovered after an item has been written, not when the
            // destination opens. Resetting the count gives each outage the full number of
            // attempts: with a maximum of 3, two used attempts followed by a write leave 3 for the
            // next outage.
            if (reconnectAttemptsUsed > 0)
            {
                state.degraded = false;
                state.reconnecting = false;
                reconnectAttemptsUsed = 0;
                const std::lock_guard lock(state.mutex);
                // Counted together with the state, so that no snapshot shows a recovery
                // while it still reads Reconnecting.
                state.reconnectRecoveries += 1;
                if (state.snapshot.state == OutputSessionState::Reconnecting)
                {
                    state.SetStateLocked(OutputSessionState::Running);
                }
                state.snapshot.errorMessage.clear();
                state.snapshot.errorMessageId.clear();
                state.Publish();
            }
        }
    }
    FinishWriter();
}

// Finalizes an open destination, reports what went wrong and publishes the end of the writer.
// Failures are recorded only if none was recorded before, so the first cause is kept. The finished
// flag is set near the end under the mutex, once the file has been finalized.
void Branch::FinishWriter()
{
    const bool discarded = isNetwork && state.abortRequested;
    if (muxSession)
    {
        BeginIoAttempt(true);
        const Media::MediaResult finalized = FinalizeMuxer();
        const bool complete = finalized.Succeeded() && !failed && !discarded;
        if (!catalogRecordPath.empty())
        {
            ReleaseCatalogFile(complete);
        }
        if (finalized.Failed() && !failed && !discarded)
        {
            const std::int64_t stopDeadline = state.stopDeadlineNs;
            // A cancelled finalization is reported as a timeout only if its deadline was the
            // session's stop deadline and that has passed; other failures keep the media error.
            if (finalized.code == Media::MediaErrorCode::Cancelled && stopDeadline != 0 &&
                ioDeadlineNs == stopDeadline && IoAttemptExpired())
            {
                RecordFailure(MakeLocalizedOutputResult(OutputErrorCode::TimedOut, L"output.ffmpeg.drainTimedOut"),
                              true);
            }
            else
            {
                RecordFailure(FromMediaResult(finalized, L"Output could not be finalized."), true);
            }
        }
    }
    // Items are still held because no packet ever opened the destination. That is an error unless
    // a stop was requested, when ending before the first video packet is acceptable.
    if (!pending.empty() && !failed && !state.stopRequested)
    {
        RecordFailure(MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.bd76453d397b4f93"), true);
    }
    if (chunked && !isBackup && !failed)
    {
        const std::lock_guard lock(state.mutex);
        state.snapshot.completedChunkCount = chunkIndex;
    }
    if (isNetwork)
    {
        state.reconnecting = false;
        state.currentReconnectDelayMs = 0;
    }
    const std::lock_guard lock(mutex);
    if (isBackup)
    {
        state.backupRecording = false;
    }
    finished = true;
    // Anything still queued or held now will not be sent, so the closing broadcast's tail is
    // reported as incomplete.
    if (isNetwork && state.ClosingBroadcast() && (queue.Size() != 0 || !pending.empty()))
    {
        state.tailIncomplete = true;
    }
    if (BroadcastDiagnosticsEnabled())
    {
        std::fprintf(stderr,
                     "[broadcast-stop-tail] branch=%llu network=%u backup=%u video_packets=%llu audio_frames=%llu "
                     "video_end_ns=%lld audio_last_block_ns=%lld remaining_items=%zu pending_items=%zu failed=%u "
                     "forced=%u\n",
                     static_cast<unsigned long long>(branchId), isNetwork ? 1u : 0u, isBackup ? 1u : 0u,
                     static_cast<unsigned long long>(videoPacketsWritten),
                     static_cast<unsigned long long>(audioFramesWrittenTotal), static_cast<long long>(videoEndNs),
                     static_cast<long long>(audioLastBlockNs), queue.Size(), pending.size(), failed ? 1u : 0u,
                     state.abortRequested ? 1u : 0u);
    }
    // A producer waiting in Push for room wakes here, sees finished and gives up its item.
    wake.notify_all();
}

// Decides whether a failed open or write can be retried, and waits out the delay on the worker
// thread. True tells WorkerMain to continue its loop; false means the failure stands: the
// destination is not a network one, the attempts are used up, or a stop came during the wait. The
// item is taken by value because it may go back into the queue.
bool Branch::Recover(EncodedItem failedItem, const OutputResult& failure)
{
    {
        const std::lock_guard lock(mutex);
        // Changed under the branch mutex because Push reads it there and passes it to the queue's
        // decisions.
        connectionOpen = false;
    }
    const auto policy = [this]
    {
        const std::lock_guard lock(state.mutex);
        return std::make_tuple(state.snapshot.reconnectMaximumAttempts, state.snapshot.reconnectRetryDelayMs,
                               state.snapshot.reconnectMaximumDelayMs);
    };
    auto [maximumAttempts, retryDelayMs, maximumDelayMs] = policy();
    // With a maximum of 3, the first three failures in a row each start an attempt and the fourth
    // returns false.
    if (!isNetwork || reconnectAttemptsUsed >= maximumAttempts)
    {
        return false;
    }
    reconnectAttemptsUsed += 1;
    state.reconnectAttemptTotal += 1;
    state.reconnectCount += 1;
    state.degraded = true;
    state.reconnecting = true;
    state.forceKeyFrame = true;
    // Limits the delay to the largest 32-bit value; a plain cast would turn 4294967296 into 0.
    const auto storeDelay = [this](std::uint64_t delay)
    { state.currentReconnectDelayMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, 4294967295u)); };
    std::uint64_t delayMs = ReconnectDelayMs(retryDelayMs, maximumDelayMs, reconnectAttemptsUsed);
    storeDelay(delayMs);
    {
        const std::lock_guard lock(state.mutex);
        const OutputSessionState current = state.snapshot.state;
        // A session that is neither running nor reconnecting keeps its state, so a failure during
        // a stop does not bring it back to Reconnecting.
        if (current == OutputSessionState::Running || current == OutputSessionState::Reconnecting)
        {
            state.SetStateLocked(OutputSessionState::Reconnecting);
        }
        state.snapshot.errorMessage = failure.message;
        state.snapshot.errorMessageId = failure.localizationKey;
        state.Publish();
    }
    if (muxSession)
    {
        // The connection is gone; its trailer gets one short attempt.
        ioDeadlineNs = MuxSteadyNowNs() + 3'000'000'000;
        FinalizeMuxer();
    }
    // Cleared after the old connection has been finalized, so a request to cut that connection
    // does not carry over to the next one.
    abortIo = false;
    const std::int64_t waitStart = MuxSteadyNowNs();
    while (!state.stopRequested)
    {
        // The policy is read again on each pass, so a change made during the wait takes effect at
        // once. The delay still counts from waitStart: shortened from 10 s to 4 s after 5 s have
        // passed, it ends the wait immediately.
        std::tie(maximumAttempts, retryDelayMs, maximumDelayMs) = policy();
        // This attempt is already counted, hence the strict comparison: with 2 used, a maximum of
        // 2 still allows it and a maximum of 1 does not.
        if (maximumAttempts < reconnectAttemptsUsed)
        {
            return false;
        }
        delayMs = ReconnectDelayMs(retryDelayMs, maximumDelayMs, reconnectAttemptsUsed);
        storeDelay(delayMs);
        if (MuxSteadyNowNs() >= waitStart + static_cast<std::int64_t>(delayMs) * 1'000'000)
        {
            if (!failOnOverflow && !IsMuxKeyFrame(failedItem))
            {
                // The failed item is given up: the new connection starts at a key frame.
                resyncToKeyFrame = true;
                if (delayNs > 0)
                {
                    state.delayBufferResets += 1;
                }
            }
            else
            {
                const std::lock_guard lock(mutex);
                // Returned to the front so that it is written before the items queued after it.
                queue.PutBackFront(std::move(failedItem));
            }
            state.currentReconnectDelayMs = 0;
            return true;
        }
        // Short sleeps let a stop request end the wait within about 20 ms, however long the delay
        // is.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Builds a file writer for the backup recording. All fields are set before the worker starts, and
// the branch is stored for others to use only after that.
void State::StartBackupWriter(const OutputSessionSnapshot& configuration, bool restarted)
{
    auto backup = std::make_shared<Branch>(*this);
    backup->isBackup = true;
    backup->isNetwork = false;
    backup->failOnOverflow = false;
    backup->queueCapacity = MuxBackupQueueCapacity;
    backup->chunked = configuration.broadcastBackupSegmentationMode == 1;
    backup->chunkMinutes = configuration.broadcastBackupChunkDurationMinutes;
    backup->chunkPattern = configuration.broadcastBackupChunkPathPattern;
    backup->target =
        backup->chunked ? RecordingChunkPathAt(backup->chunkPattern, 1) : configuration.broadcastBackupOutputPath;
    backup->muxer = MuxerForPath(backup->target);
    // A backup restarted in the middle of a broadcast joins a running video stream, so it discards
    // items until a key frame. A first start or a recording without video does not wait.
    backup->resyncToKeyFrame = restarted && config.snapshot.recordVideo;
    backup->queue = MuxBranchQueue({true, false, false, MuxBackupQueueCapacity, 0});
    backup->StartWorker();
    backupBranch.store(std::move(backup));
}

// Raises the flag that makes RecordFailure stop counting on the backup, then stores the text under
// its own mutex. Push calls this with the branch mutex held, so code holding backupMessageMutex
// must not take a branch mutex.
void State::MarkBackupFailed(const OutputResult& result)
{
    backupFailed = true;
    const std::lock_guard lock(backupMessageMutex);
    // A result without a message gets a general text and key, so a failed backup does not show an
    // empty error.
    if (result.message.empty())
    {
        backupErrorMessage = L"Backup recording could not continue.";
        backupErrorKey = L"native.1df13719f42c3ce8";
    }
    else
    {
        backupErrorMessage = result.message;
        backupErrorKey = result.localizationKey;
    }
}

} // namespace Orvex::Native::Output
