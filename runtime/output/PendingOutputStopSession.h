#pragma once

// Stops one sender session on a thread of its own within a time-out, so that the
// coordinator keeps answering while a muxer flushes or a peer acknowledges; the
// coordinator reaps the finished stop later. Until then the snapshot reads Stopping.

#include "runtime/output/DeckLinkSenderSession.h"
#include "runtime/output/ExternalMonitorSession.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/output/NdiSenderSession.h"
#include "runtime/output/OmtSenderSession.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

namespace Orvex::Native::Output
{

class PendingOutputStopSession
{
public:
    // The sessions a stop can own.
    using Session = std::variant<std::unique_ptr<FfmpegMuxSession>, std::unique_ptr<NdiSenderSession>,
                                 std::unique_ptr<OmtSenderSession>, std::unique_ptr<ExternalMonitorSession>,
                                 std::unique_ptr<DeckLinkSenderSession>>;

    PendingOutputStopSession(std::wstring sessionId, Session session);
    ~PendingOutputStopSession();
    PendingOutputStopSession(const PendingOutputStopSession&) = delete;
    PendingOutputStopSession& operator=(const PendingOutputStopSession&) = delete;

    // Starts the stop; `timeout` below 0 waits without limit, `stopAtMonotonicNs` 0 has
    // no cutoff. Called once.
    OutputResult Begin(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs);
    OutputSessionSnapshot Snapshot() const;
    bool Finished() const noexcept { return finished_; }
    // Waits for the stop thread and returns the final snapshot.
    OutputSessionSnapshot Join();
    // Asks the owned session to give up waiting for its peers, for a shutdown.
    void RequestShutdownInterrupt();
    // Re-sends the owned session's state to its own observer.
    void PublishState() const;
    bool HasOwner() const noexcept;
    // Gives the session back when Begin could not start the stop thread.
    std::optional<Session> ReleaseSession();

private:
    void Run(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs);

    std::wstring sessionId_;
    Session session_;
    std::thread worker_;
    std::atomic<bool> finished_{false};
    mutable std::mutex finishedMutex_;
    std::condition_variable finishedChanged_;
    mutable std::mutex resultMutex_;
    OutputResult stopResult_;
};

// What the coordinator asks of an owned session whatever its kind. An empty owner
// answers an empty snapshot and a stop that fails.
bool HoldsOutputSession(const PendingOutputStopSession::Session& session) noexcept;
OutputSessionSnapshot OwnedOutputSessionSnapshot(const PendingOutputStopSession::Session& session);
// `timeout` below 0 waits without limit; only a mux session honours a cutoff.
OutputResult StopOwnedOutputSession(PendingOutputStopSession::Session& session, std::chrono::milliseconds timeout,
                                    std::uint64_t stopAtMonotonicNs);
// Makes the session give up waiting for its peers or its render, for a shutdown.
void InterruptOwnedOutputSession(PendingOutputStopSession::Session& session);
void PublishOwnedOutputSessionState(const PendingOutputStopSession::Session& session);

// Whether a failed start ran out of a system resource (memory, threads, file handles)
// rather than failing for its own reasons.
bool IsResourceSystemError(const std::error_code& error) noexcept;

} // namespace Orvex::Native::Output
