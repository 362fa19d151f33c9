// The process-wide runtime handle registry.

#include "runtime/session/RuntimeHandleRegistry.h"

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Orvex::Native::Runtime
{

namespace
{

// Runtime and operation handles share one map and one id counter. A handle is accepted only when
// its id finds an entry whose generation and kind both match. An operation's entry holds the
// session too, which keeps it alive until the operation completes.
struct RegistryEntry
{
    std::uint64_t generation = 0;
    RuntimeHandleKind kind = RuntimeHandleKind::None;
    std::shared_ptr<ApplicationSession> session;
};

// A runtime whose destruction has not been confirmed by a drain yet. Shared by the
// registry, its destroy thread and the drainers.
struct RetiringRuntime
{
    // Guards the state below once the destroy thread is past its start. It is never held together
    // with the registry mutex, so the two need no locking order.
    std::mutex mutex;
    // Signalled when the destroy thread finishes and again when a join attempt ends.
    std::condition_variable changed;
    std::shared_ptr<ApplicationSession> session;
    std::thread thread;
    // Written by the destroy thread, together with the failure flag; the two join flags below
    // belong to the drainers.
    bool finished = false;
    bool failed = false;
    bool joining = false;
    bool joined = false;
};

// Allows one runtime at a time, which moves from reservation to active id to retiring. A new
// reservation is refused while any of the three is set.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<std::uint64_t, RegistryEntry> entries;
    // Starts at 1 because id 0 marks an empty handle. It only counts up, so the id of an erased
    // entry is not handed out again and its old handles are found stale.
    std::uint64_t nextId = 1;
    std::uint64_t activeRuntimeId = 0;
    std::uint64_t reservation = 0;
    std::uint64_t nextReservation = 1;
    std::shared_ptr<RetiringRuntime> retiring;
};

// Created on first use and never freed: destroy threads and late host calls may
// still reach it while the process exits.
Registry& TheRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

// What a resolved runtime lease holds; releasing its last copy completes the
// runtime call.
struct RuntimeCallOwner
{
    std::shared_ptr<ApplicationSession> session;
    // Stays false until the session has accepted the call, so dropping the owner after a refusal
    // does not complete a call that never began.
    bool counted = false;

    ~RuntimeCallOwner()
    {
        if (counted)
        {
            session->CompleteRuntimeCall();
        }
    }
};

RuntimeResult InvalidStatus(std::wstring message)
{
    return MakeResult(RuntimeCode::InvalidArgument, std::move(message));
}

RuntimeResult StaleStatus(std::wstring message)
{
    return MakeResult(RuntimeCode::StaleHandle, std::move(message));
}

RuntimeResult CloseFailedStatus(std::wstring_view key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

void ClearHandle(RuntimeHandle& handle) noexcept
{
    handle = RuntimeHandle{};
}

// Tears the session down off the caller's thread: begin the destruction, drop the references held
// here, wait for the destructor, then publish the outcome. An exception marks the retirement as
// failed, but the finished flag is still set so that drainers wake up.
void RunDestroyThread(std::shared_ptr<RetiringRuntime> retiring)
{
    {
        // Starts only once DestroyRuntimeHandle has finished its bookkeeping.
        std::lock_guard lock(TheRegistry().mutex);
    }

    bool failed = false;
    std::shared_ptr<ApplicationSession> session;
    {
        std::lock_guard lock(retiring->mutex);
        session = retiring->session;
    }
    try
    {
        // A throw here does not skip the release below; the references are dropped either way.
        session->BeginDestroy();
    }
    catch (...)
    {
        failed = true;
    }
    try
    {
        // Finished means the session is gone: when a late lease or operation still
        // holds it, its destructor runs there, and this thread waits for it.
        const std::shared_ptr<SessionDestructionSignal> destroyed = session->DestructionSignal();
        {
            // The local reference is still held at this point, so the session's destructor cannot
            // run under this lock. The signal was fetched beforehand because the session may be
            // gone after the next reset.
            std::lock_guard lock(retiring->mutex);
            retiring->session.reset();
        }
        session.reset();
        destroyed->Wait();
    }
    catch (...)
    {
        failed = true;
    }

    {
        std::lock_guard lock(retiring->mutex);
        // Set under the same lock as the finished flag, so a drainer that sees the thread finished
        // also reads the final failure state.
        retiring->failed = retiring->failed || failed;
        retiring->finished = true;
    }
    retiring->changed.notify_all();
}

} // namespace

RuntimeResult ClosingStatus()
{
    return MakeResult(RuntimeCode::Closing, UiMessage(L"native.2e1b7ff0bdea5977"), ErrorCategory::Lifecycle,
                      ErrorSeverity::Information, ErrorRecoverability::RetryLater);
}

RuntimeResult ReserveRuntimeCreation(std::uint64_t& token)
{
    token = 0;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Any stage of an earlier runtime blocks a new one, including a retirement that no drain has
    // cleared yet. The token then stays 0.
    if (registry.reservation != 0 || registry.activeRuntimeId != 0 || registry.retiring)
    {
        return ClosingStatus();
    }
    std::uint64_t next = registry.nextReservation;
    // Token 0 means no reservation. After the highest 64-bit value has been given out the counter
    // wraps to 0, and the next token is 1.
    if (next == 0)
    {
        next = 1;
    }
    registry.nextReservation = next + 1;
    registry.reservation = next;
    token = next;
    return RuntimeOk();
}

void CancelRuntimeCreation(std::uint64_t token) noexcept
{
    if (token == 0)
    {
        return;
    }
    try
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Only the holder's own reservation is released. Once the handle has been created the
        // reservation is already 0, so a late cancel with that token changes nothing.
        if (registry.reservation == token)
        {
            registry.reservation = 0;
        }
    }
    catch (...)
    {
    }
}

// Turns a reservation into the active runtime. A refusal leaves the handle untouched and does not
// release the reservation; that takes CancelRuntimeCreation.
RuntimeResult CreateRuntimeHandle(std::shared_ptr<ApplicationSession> session, RuntimeHandle& handle,
                                  std::uint64_t token)
{
    if (token == 0 || !session)
    {
        return InvalidStatus(L"Cannot create a runtime handle without its creation reservation.");
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (token != registry.reservation || registry.activeRuntimeId != 0 || registry.retiring)
    {
        return ClosingStatus();
    }
    const std::uint64_t id = registry.nextId;
    // Inserted before the counters change, so an exception here leaves the next id, the active id
    // and the reservation as they were.
    registry.entries.emplace(id, RegistryEntry{1, RuntimeHandleKind::Runtime, std::move(session)});
    ++registry.nextId;
    registry.activeRuntimeId = id;
    registry.reservation = 0;
    handle = RuntimeHandle{id, 1, RuntimeHandleKind::Runtime};
    return RuntimeOk();
}

// Exchanges a runtime handle for a lease on its session. Success counts a runtime call that ends
// when the last copy of the lease is released, so callers keep it for the length of the call and
// no longer.
RuntimeResult ResolveRuntime(RuntimeHandle handle, std::shared_ptr<ApplicationSession>& session)
{
    if (handle.id == 0 || handle.generation == 0 || handle.kind != RuntimeHandleKind::Runtime)
    {
        return InvalidStatus(L"Runtime handle has the wrong shape for this operation.");
    }
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    const auto found = registry.entries.find(handle.id);
    if (found == registry.entries.end() || found->second.generation != handle.generation ||
        found->second.kind != RuntimeHandleKind::Runtime)
    {
        lock.unlock();
        return StaleStatus(L"Runtime handle is stale or no longer owned by this process.");
    }
    auto owner = std::make_shared<RuntimeCallOwner>();
    owner->session = found->second.session;
    // Asked while the registry is locked, so DestroyRuntimeHandle cannot retire the runtime
    // between the lookup and the counting of the call.
    if (handle.id != registry.activeRuntimeId || !owner->session->TryBeginRuntimeCall())
    {
        lock.unlock();
        return ClosingStatus();
    }
    owner->counted = true;
    lock.unlock();
    ApplicationSession* raw = owner->session.get();
    // The aliasing constructor yields a pointer to the session that shares ownership of the call
    // owner, so its last release runs the owner's destructor and not just a session release.
    session = std::shared_ptr<ApplicationSession>(std::move(owner), raw);
    return RuntimeOk();
}

// Registers an operation on the active runtime only. The caller passes the session rather than a
// handle, so it is compared by address with the active entry's session.
RuntimeResult CreateOperationHandle(std::shared_ptr<ApplicationSession> session, RuntimeHandle& handle)
{
    if (!session)
    {
        return InvalidStatus(L"Cannot create an operation without a runtime session.");
    }
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    // Without an active runtime the id is 0, which no entry has, so the lookup fails and the
    // operation is refused.
    const auto active = registry.entries.find(registry.activeRuntimeId);
    if (active == registry.entries.end() || active->second.kind != RuntimeHandleKind::Runtime ||
        active->second.session.get() != session.get())
    {
        lock.unlock();
        return ClosingStatus();
    }
    std::shared_ptr<ApplicationSession> owner = active->second.session;
    // Room for the entry first, so that a counted operation is never left without
    // one (this may move the entries: `active` is not used after it).
    registry.entries.reserve(registry.entries.size() + 1);
    if (!session->TryBeginOperation())
    {
        lock.unlock();
        return ClosingStatus();
    }
    const std::uint64_t id = registry.nextId;
    try
    {
        registry.entries.emplace(id, RegistryEntry{1, RuntimeHandleKind::Operation, std::move(owner)});
    }
    catch (...)
    {
        // Takes back the count begun above, since without an entry no handle could ever complete
        // it.
        session->CompleteOperation();
        throw;
    }
    ++registry.nextId;
    handle = RuntimeHandle{id, 1, RuntimeHandleKind::Operation};
    return RuntimeOk();
}

// Ends an operation once: the entry is erased before the session is told, so a second call with a
// copy of the handle finds nothing and returns stale. It does not ask for an active runtime, so
// operations can still complete while theirs is retiring.
RuntimeResult CompleteOperationHandle(RuntimeHandle& handle)
{
    Registry& registry = TheRegistry();
    std::shared_ptr<ApplicationSession> session;
    {
        std::lock_guard lock(registry.mutex);
        const auto found = handle.id == 0 ? registry.entries.end() : registry.entries.find(handle.id);
        if (found == registry.entries.end() || found->second.generation != handle.generation ||
            found->second.kind != RuntimeHandleKind::Operation)
        {
            return StaleStatus(UiMessage(L"native.6059f4d90a4c3fcb"));
        }
        // Moved to a local that outlives the locked block, so neither the completion nor a
        // possible last release of the session runs under the registry mutex.
        session = std::move(found->second.session);
        registry.entries.erase(found);
    }
    session->CompleteOperation();
    ClearHandle(handle);
    return RuntimeOk();
}

// Starts the destruction and returns at once. The closing status is the normal answer here, not a
// refusal; the cleared handle tells the two apart. DrainRetiringRuntime then confirms the end.
RuntimeResult DestroyRuntimeHandle(RuntimeHandle& handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = handle.id == 0 ? registry.entries.end() : registry.entries.find(handle.id);
    if (found == registry.entries.end() || found->second.generation != handle.generation ||
        found->second.kind != RuntimeHandleKind::Runtime || handle.id != registry.activeRuntimeId)
    {
        return StaleStatus(L"Runtime handle is stale or already destroyed.");
    }
    if (registry.retiring)
    {
        return ClosingStatus();
    }
    // Built in full before the registry changes, so that a failure to start the
    // thread leaves the runtime live.
    RuntimeResult closing = ClosingStatus();
    auto retiring = std::make_shared<RetiringRuntime>();
    // Keeps the session alive past the erase below, so its destructor does not run while the
    // registry is locked.
    retiring->session = found->second.session;
    // The new thread first waits for the registry mutex held here, so this assignment and the
    // changes below are complete before it touches the shared state.
    retiring->thread = std::thread(RunDestroyThread, retiring);
    registry.entries.erase(found);
    registry.activeRuntimeId = 0;
    registry.retiring = std::move(retiring);
    ClearHandle(handle);
    return closing;
}

// Waits for the destroy thread, joins it, then removes the retirement so that a new runtime can be
// reserved. With nothing retiring it succeeds at once, and a timeout returns the closing status
// and leaves everything in place for another drain.
RuntimeResult DrainRetiringRuntime(std::uint32_t timeoutMilliseconds)
{
    Registry& registry = TheRegistry();
    std::shared_ptr<RetiringRuntime> retiring;
    {
        std::lock_guard lock(registry.mutex);
        retiring = registry.retiring;
    }
    if (!retiring)
    {
        return RuntimeOk();
    }

    // Destruction waits for every host callback to return, so a drain from inside
    // one could never see it finish: check once instead of waiting.
    if (IsInsideHostCallback())
    {
        timeoutMilliseconds = 0;
    }

    bool failed = false;
    {
        std::unique_lock lock(retiring->mutex);
        if (timeoutMilliseconds == DrainWithoutLimit)
        {
            retiring->changed.wait(lock, [&] { return retiring->finished; });
        }
        else
        {
            // A fixed deadline, so repeated wake-ups do not lengthen the wait. With 0 ms the
            // condition is simply tested and the call returns.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
            if (!retiring->changed.wait_until(lock, deadline, [&] { return retiring->finished; }))
            {
                lock.unlock();
                return ClosingStatus();
            }
        }

        // A thread may be joined only once, so one drainer does it while the others wait here and
        // then read its result.
        retiring->changed.wait(lock, [&] { return !retiring->joining; });
        if (!retiring->joined)
        {
            retiring->joining = true;
            // Taken into a local so that the join runs without the mutex, which the other drainers
            // need to reach their wait.
            std::thread thread = std::move(retiring->thread);
            lock.unlock();
            bool joinedNow = false;
            try
            {
                if (thread.joinable())
                {
                    thread.join();
                }
                joinedNow = true;
            }
            catch (...)
            {
                joinedNow = false;
            }
            lock.lock();
            retiring->joining = false;
            retiring->joined = joinedNow;
            // After a failed join the thread goes back, so a later drain can try again. Destroying
            // a std::thread that is still joinable would also end the process.
            if (!joinedNow && !retiring->thread.joinable())
            {
                retiring->thread = std::move(thread);
            }
            retiring->changed.notify_all();
        }
        failed = retiring->failed || !retiring->joined;
    }

    // Returns with the retirement still registered, so ReserveRuntimeCreation keeps refusing after
    // a failed close.
    if (failed)
    {
        return CloseFailedStatus(L"native.b4622c9069d440d4");
    }
    try
    {
        std::lock_guard lock(registry.mutex);
        // Another drainer may have cleared this retirement already, and a newer runtime may be
        // retiring by now; only the one waited for is removed.
        if (registry.retiring == retiring)
        {
            registry.retiring.reset();
        }
    }
    catch (const std::system_error&)
    {
        return CloseFailedStatus(L"native.RuntimeRegistry.abda40a4b738");
    }
    return RuntimeOk();
}

// Best effort: an unsuitable handle, a busy registry or an exception drops the signal without
// telling the caller.
void RecordRuntimeUsageSignal(RuntimeHandle handle, std::uint32_t a, std::uint32_t b, std::uint64_t c) noexcept
{
    try
    {
        Registry& registry = TheRegistry();
        // Tries the lock once instead of waiting, so a usage signal never holds its caller up
        // behind a registry operation.
        std::unique_lock lock(registry.mutex, std::try_to_lock);
        if (!lock.owns_lock())
        {
            return;
        }
        if (handle.id == 0 || handle.kind != RuntimeHandleKind::Runtime || handle.id != registry.activeRuntimeId)
        {
            return;
        }
        const auto found = registry.entries.find(handle.id);
        if (found == registry.entries.end() || found->second.generation != handle.generation ||
            found->second.kind != RuntimeHandleKind::Runtime || !found->second.session)
        {
            return;
        }
        // Runs with the registry locked. The mutex is not recursive, so the session must not call
        // back into the registry from here.
        found->second.session->RecordUsageSignal(a, b, c);
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
