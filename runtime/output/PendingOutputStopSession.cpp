/*
 * Runs the blocking stop of one owned session on a worker thread and reports its progress as
 * snapshots. Begin starts the worker, Run stores the result and then sets finished_, and Join
 * waits for the worker before it takes a snapshot. The free functions visit the variant, so
 * callers need not know the session's kind, and they accept an empty owner. Snapshots and
 * interrupts may be asked for while the worker is inside Stop, so session_ can be in use on two
 * threads at once.
 */
#include "runtime/output/PendingOutputStopSession.h"

#include "foundation/platform/ProcessFacts.h"

#include <type_traits>
#include <utility>

namespace Orvex::Native::Output
{

namespace
{

// Null both for a session of another kind and for an empty mux owner, so callers need one test.
FfmpegMuxSession* MuxOf(PendingOutputStopSession::Session& session) noexcept
{
    auto* mux = std::get_if<std::unique_ptr<FfmpegMuxSession>>(&session);
    return mux != nullptr ? mux->get() : nullptr;
}

} // namespace

bool HoldsOutputSession(const PendingOutputStopSession::Session& session) noexcept
{
    return std::visit([](const auto& owned) { return owned != nullptr; }, session);
}

OutputSessionSnapshot OwnedOutputSessionSnapshot(const PendingOutputStopSession::Session& session)
{
    return std::visit([](const auto& owned) { return owned ? owned->Snapshot() : OutputSessionSnapshot{}; }, session);
}

OutputResult StopOwnedOutputSession(PendingOutputStopSession::Session& session, std::chrono::milliseconds timeout,
                                    std::uint64_t stopAtMonotonicNs)
{
    return std::visit(
        [&](auto& owned)
        {
            using Owned = std::decay_t<decltype(*owned)>;
            // The decltype above does not evaluate *owned, so nothing is dereferenced before this
            // test.
            if (!owned)
            {
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.32c70562792e68fe");
            }
            if constexpr (std::is_same_v<Owned, FfmpegMuxSession>)
            {
                return owned->Stop(timeout, stopAtMonotonicNs);
            }
            else
            {
                // Any negative time-out becomes -1: -250 ms is passed as -1, 2000 ms as 2000. The
                // cutoff is not passed on here.
                return owned->Stop(timeout.count() < 0 ? -1 : static_cast<std::int64_t>(timeout.count()));
            }
        },
        session);
}

void InterruptOwnedOutputSession(PendingOutputStopSession::Session& session)
{
    std::visit(
        [](auto& owned)
        {
            using Owned = std::decay_t<decltype(*owned)>;
            if (!owned)
            {
                return;
            }
            if constexpr (std::is_same_v<Owned, FfmpegMuxSession>)
            {
                owned->InterruptPendingStopForShutdown();
            }
            else
            {
                owned->RequestStopForShutdown();
            }
        },
        session);
}

void PublishOwnedOutputSessionState(const PendingOutputStopSession::Session& session)
{
    std::visit(
        [](const auto& owned)
        {
            if (owned)
            {
                owned->PublishState();
            }
        },
        session);
}

PendingOutputStopSession::PendingOutputStopSession(std::wstring sessionId, Session session)
    : sessionId_(std::move(sessionId)), session_(std::move(session)), stopResult_(OkOutputResult())
{
}

PendingOutputStopSession::~PendingOutputStopSession()
{
    // The interrupt comes before the join because the worker may be in a stop without a limit. The
    // join is required: destroying a joinable std::thread terminates the process, and Run uses
    // this object's members.
    if (!finished_)
    {
        InterruptOwnedOutputSession(session_);
    }
    if (worker_.joinable())
    {
        worker_.join();
    }
}

OutputResult PendingOutputStopSession::Begin(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs)
{
    try
    {
        worker_ = std::thread([this, timeout, stopAtMonotonicNs] { Run(timeout, stopAtMonotonicNs); });
    }
    catch (...)
    {
        // No thread was started, so worker_ is not joinable and ReleaseSession can still hand the
        // session back.
        return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.ebc2ad4032ac01bf");
    }
    if (stopAtMonotonicNs != 0)
    {
        // Gives the mux its cutoff from the calling thread, without waiting for the worker to be
        // scheduled.
        if (FfmpegMuxSession* mux = MuxOf(session_))
        {
            mux->RequestStopAt(stopAtMonotonicNs);
        }
    }
    return OkOutputResult();
}

void PendingOutputStopSession::Run(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs)
{
    OutputResult result;
    try
    {
        result = StopOwnedOutputSession(session_, timeout, stopAtMonotonicNs);
        if (result.code == OutputErrorCode::TimedOut)
        {
            // The session finishes in the background: wait for it without a limit, but
            // a stop with a cutoff keeps its time-out, since the cutoff was missed.
            OutputResult unlimited;
            if (HoldsOutputSession(session_))
            {
                InterruptOwnedOutputSession(session_);
                unlimited = StopOwnedOutputSession(session_, std::chrono::milliseconds(-1), 0);
            }
            else
            {
                unlimited =
                    MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.d421af29c35b");
            }
            // With a 5000 ms limit and no cutoff, the second stop's result replaces the time-out.
            // With a cutoff the second stop has still run, but its result is dropped.
            if (stopAtMonotonicNs == 0)
            {
                result = std::move(unlimited);
            }
        }
    }
    catch (...)
    {
        // An exception leaving a thread's function would terminate the process, so it becomes a
        // stored failure.
        result = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.1c182149ad902c6c");
    }
    {
        // The result is stored before finished_ turns true, because Snapshot takes it as final
        // once it sees the flag.
        const std::lock_guard lock(resultMutex_);
        stopResult_ = std::move(result);
    }
    {
        const std::lock_guard lock(finishedMutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

void PendingOutputStopSession::RequestShutdownInterrupt()
{
    InterruptOwnedOutputSession(session_);
}

void PendingOutputStopSession::PublishState() const
{
    PublishOwnedOutputSessionState(session_);
}

bool PendingOutputStopSession::HasOwner() const noexcept
{
    return HoldsOutputSession(session_);
}

std::optional<PendingOutputStopSession::Session> PendingOutputStopSession::ReleaseSession()
{
    // A started worker may still be using session_, so the session is withheld until the thread
    // has been joined.
    if (worker_.joinable())
    {
        return std::nullopt;
    }
    // Stops Snapshot from reporting Stopping and the destructor from interrupting; the move leaves
    // session_ with a null pointer.
    finished_ = true;
    return std::move(session_);
}

OutputSessionSnapshot PendingOutputStopSession::Snapshot() const
{
    try
    {
        OutputSessionSnapshot snapshot = OwnedOutputSessionSnapshot(session_);
        if (snapshot.sessionId.empty())
        {
            snapshot.sessionId = sessionId_;
        }
        // Until the worker is done, Stopping replaces the session's own state and stopResult_ is
        // not read.
        if (!finished_)
        {
            snapshot.state = OutputSessionState::Stopping;
            return snapshot;
        }
        const std::lock_guard lock(resultMutex_);
        // A failed stop overrides the session's state and message; otherwise the session's own
        // values stand.
        if (stopResult_.Failed())
        {
            snapshot.state = OutputSessionState::Failed;
            snapshot.settledState = OutputSessionState::Failed;
            snapshot.errorMessage = stopResult_.message;
            snapshot.errorMessageId = stopResult_.localizationKey;
        }
        return snapshot;
    }
    catch (...)
    {
        OutputSessionSnapshot failed;
        failed.sessionId = sessionId_;
        failed.state = OutputSessionState::Failed;
        failed.settledState = OutputSessionState::Failed;
        failed.errorMessage = L"Output status is unavailable.";
        failed.errorMessageId = L"native.963bf4d2d55937ae";
        return failed;
    }
}

OutputSessionSnapshot PendingOutputStopSession::Join()
{
    try
    {
        if (worker_.joinable())
        {
            worker_.join();
        }
    }
    catch (...)
    {
        // A failed join replaces the result Run may have stored, hence the same lock.
        const std::lock_guard lock(resultMutex_);
        stopResult_ = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.OutputCoordinator.0d5e8e13f037");
    }
    return Snapshot();
}

bool IsResourceSystemError(const std::error_code& error) noexcept
{
    // An error value has meaning only within its category, so errno-style codes and native
    // platform codes get separate tests. Errors of other categories do not count as resource
    // shortages.
    if (error.category() == std::generic_category())
    {
        const auto condition = static_cast<std::errc>(error.value());
        return condition == std::errc::not_enough_memory || condition == std::errc::resource_unavailable_try_again ||
               condition == std::errc::too_many_files_open || condition == std::errc::too_many_files_open_in_system;
    }
    if (error.category() == std::system_category())
    {
        return Platform::Foundation::IsResourceCapacityNativeError(error.value());
    }
    return false;
}

} // namespace Orvex::Native::Output
