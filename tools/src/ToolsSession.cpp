/*
 * Keeps at most one tools session registered and takes it through creation, use and a close in the
 * background. Exports reach the session through a lease that raises a count inside it. Destroy
 * moves the session out of reach and starts a thread that cancels work, waits for the count to
 * fall to zero and takes the components down. DrainShutdown then joins that thread and reopens the
 * registry, so a new session needs Destroy and a successful wait in DrainShutdown first. The
 * registry lock guards the shared state but is not held while a session is built or closed.
 */
#include "tools/src/ToolsSession.h"

#include "tools/src/ToolsAbiStatus.h"

#include <chrono>
#include <thread>
#include <utility>

namespace Orvex::Native::Tools
{

namespace
{

// Never destroyed, so exports called while the process exits still find it.
struct Registry
{
    std::mutex mutex;
    std::condition_variable destroyEnded;
    // Is 0 while no session is registered; handles that were given out start at 1.
    std::uint64_t sessionId = 0;
    std::unique_ptr<ToolsSession> session;
    // A create between its check and its registration: counts as a live session.
    bool building = false;
    // Carries the session from Destroy to the closing thread, which moves it out under the lock.
    std::unique_ptr<ToolsSession> retiringSession;
    std::thread destroyThread;
    // Stays true from Destroy until a drain has joined the thread, even if the thread finished
    // long before.
    bool closing = false;
    bool destroyFinished = false;
    bool destroyFailed = false;
    std::uint64_t nextHandle = 1;
    std::uint32_t generation = 1;
};

Registry& TheRegistry()
{
    // Because the registry is never destroyed, neither is destroyThread; destroying a std::thread
    // that was not joined would end the process.
    static Registry* const registry = new Registry();
    return *registry;
}

// Builds the registry when the library loads, before any export can race for it.
[[maybe_unused]] const bool kRegistryReady = (TheRegistry(), true);

// Tells a malformed handle from a stale one. The zeroed handle that Destroy leaves behind fails
// here and counts as an invalid argument.
bool HasSessionShape(const OrvexToolsHandle& handle) noexcept
{
    return handle.id != 0 && handle.generation != 0 && handle.kind == ORVEX_TOOLS_HANDLE_KIND_SESSION;
}

void CloseRetiredSession()
{
    Registry& registry = TheRegistry();
    // The session is moved to a local so that the long close below runs without the registry lock,
    // and exports and timed drains can still take it.
    std::unique_ptr<ToolsSession> session;
    {
        std::lock_guard lock(registry.mutex);
        session = std::move(registry.retiringSession);
    }
    bool failed = false;
    if (session != nullptr)
    {
        try
        {
            // Transcriptions and model installs end, queued jobs never start and running
            // ones are asked to stop before the leases are waited for.
            if (Speech::SpeechTranscriptionTool* speech = session->SpeechTool())
            {
                speech->CancelActiveTranscriptions();
                (void)speech->CancelModelInstall();
            }
            (void)session->MediaStore().CancelAll();
        }
        catch (...)
        {
            failed = true;
        }
        // The wait stands on the left so that it always runs; with failed first, an error while
        // cancelling would skip it and close the session under its leases.
        failed = !session->WaitForLeasesToEnd() || failed;
        session->Close();
        session.reset();
    }
    {
        std::lock_guard lock(registry.mutex);
        registry.destroyFailed = failed;
        // Set in the same locked step as destroyFailed, so a drain that sees the end also sees the
        // right result. The thread does not take the lock again after this, which lets a drain
        // join it while holding the lock.
        registry.destroyFinished = true;
    }
    registry.destroyEnded.notify_all();
}

} // namespace

ToolsSession::ToolsSession(std::unique_ptr<MediaToolDocumentStore> mediaStore,
                           std::unique_ptr<Speech::SpeechTranscriptionTool> speechTool)
    : mediaStore_(std::move(mediaStore)), subtitleStore_(std::make_unique<Media::SubtitleDocumentStore>()),
      speechTool_(std::move(speechTool))
{
}

ToolsSession::~ToolsSession()
{
    Close();
}

std::uint64_t ToolsSession::ActiveLeases() noexcept
{
    std::lock_guard lock(mutex_);
    return activeLeases_;
}

// Normally sleeps on the condition variable. If that throws, it polls the count every 10
// milliseconds and returns false once it reaches 0, so either result means that no lease is left.
bool ToolsSession::WaitForLeasesToEnd() noexcept
{
    try
    {
        std::unique_lock lock(mutex_);
        leasesChanged_.wait(lock, [&] { return activeLeases_ == 0; });
        return true;
    }
    catch (...)
    {
    }
    // The session may not go while a lease holds it, even when the wait failed.
    for (;;)
    {
        try
        {
            if (ActiveLeases() == 0)
            {
                return false;
            }
        }
        catch (...)
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The destructor calls this again after an explicit close; the pointers are null by then, so the
// second run does nothing. MediaStore and SubtitleStore dereference those pointers and must not be
// used after it.
void ToolsSession::Close() noexcept
{
    // The store's teardown cancels the queued jobs and waits for the running ones;
    // the subtitle documents go after it, since its jobs may still import into them,
    // and the speech tool last, once no transcription can run.
    if (speechTool_ != nullptr)
    {
        speechTool_->CancelActiveTranscriptions();
        (void)speechTool_->CancelModelInstall();
    }
    mediaStore_.reset();
    subtitleStore_.reset();
    speechTool_.reset();
}

ToolsSessionLease::~ToolsSessionLease()
{
    if (session_ == nullptr)
    {
        return;
    }
    {
        std::lock_guard lock(session_->mutex_);
        --session_->activeLeases_;
    }
    session_->leasesChanged_.notify_all();
}

OrvexToolsStatus ToolsSessionRegistry::Create(const OrvexToolsCreateArgs* args, const std::filesystem::path& baseFolder,
                                              OrvexToolsHandle* handle)
{
    if (args == nullptr || handle == nullptr || args->size != sizeof(OrvexToolsCreateArgs))
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument,
                          L"Tools create arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, L"Tools create flags must be zero.");
    }
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        if (registry.closing)
        {
            return MakeStatus(OrvexToolsStatusClosing, L"Application tools are closing.");
        }
        if (registry.session != nullptr || registry.building)
        {
            return MakeStatus(OrvexToolsStatusConflict, L"Only one active tools session is permitted.");
        }
        // Reserves the single place before the lock is released, so a second Create gets Conflict
        // while this one builds outside the lock.
        registry.building = true;
    }
    std::unique_ptr<ToolsSession> session;
    ToolStatus status;
    try
    {
        // A capacity of 0 asks for the default, so 0 becomes 32 while 5 stays 5.
        const std::uint32_t capacity = args->capacity == 0 ? DefaultToolQueueCapacity : args->capacity;
        std::unique_ptr<MediaToolDocumentStore> store =
            MediaToolDocumentStore::Create(args->runtime, baseFolder, capacity, status);
        // A null store leaves session null, and the reason in status is converted and returned
        // below.
        if (store != nullptr)
        {
            // The session owns the speech tool beside its two stores.
            session = std::make_unique<ToolsSession>(
                std::move(store), std::make_unique<Speech::SpeechTranscriptionTool>(args->runtime, baseFolder));
        }
    }
    catch (...)
    {
        session.reset();
        status = MakeToolStatus(ToolStatusCode::Failed, {});
    }
    std::lock_guard lock(registry.mutex);
    // Cleared on success and failure alike; otherwise a failed build would block each later Create
    // with Conflict.
    registry.building = false;
    if (session == nullptr)
    {
        return ConvertStatus(status);
    }
    // Ids go up by one for each session and the generation for each destroy. The first handle has
    // id 1 and generation 1, the one after a destroy has 2 and 2, so an old handle matches
    // neither.
    registry.sessionId = registry.nextHandle++;
    registry.session = std::move(session);
    *handle = OrvexToolsHandle{registry.sessionId, registry.generation, ORVEX_TOOLS_HANDLE_KIND_SESSION};
    return MakeStatus(OrvexToolsStatusOk, {});
}

OrvexToolsStatus ToolsSessionRegistry::Destroy(OrvexToolsHandle* handle)
{
    if (handle == nullptr)
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, L"Tools destroy requires a handle pointer.");
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.session == nullptr || handle->id != registry.sessionId || handle->generation != registry.generation ||
        handle->kind != ORVEX_TOOLS_HANDLE_KIND_SESSION)
    {
        return MakeStatus(OrvexToolsStatusStaleHandle, L"Tools session handle is stale or already destroyed.");
    }
    // Reset before the thread exists, so its results cannot be overwritten.
    registry.destroyFinished = false;
    registry.destroyFailed = false;
    std::thread thread;
    try
    {
        // The thread takes the session only under the registry lock, after it is retired.
        thread = std::thread(CloseRetiredSession);
    }
    catch (...)
    {
        // Nothing has been retired yet, so the session stays live, the handle stays valid and
        // Destroy can be called again.
        return MakeStatus(OrvexToolsStatusFailed, L"Application tools could not close. Try again.");
    }
    // The old destroyThread is not joinable here: a session can only exist after a drain joined
    // the last thread and cleared closing. Assigning over a joinable thread would end the process.
    registry.destroyThread = std::move(thread);
    registry.closing = true;
    registry.retiringSession = std::move(registry.session);
    registry.sessionId = 0;
    ++registry.generation;
    *handle = OrvexToolsHandle{};
    return MakeStatus(OrvexToolsStatusOk, {});
}

// Waits for a close that Destroy began; a session that is still live is left alone and gives Ok.
// The closing thread waits for the leases, so a caller that holds one must not drain without
// limit.
OrvexToolsStatus ToolsSessionRegistry::DrainShutdown(std::uint32_t timeoutMilliseconds)
{
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    if (!registry.closing)
    {
        return MakeStatus(OrvexToolsStatusOk, {});
    }
    const auto finished = [&] { return registry.destroyFinished; };
    if (timeoutMilliseconds == DrainWithoutLimit)
    {
        registry.destroyEnded.wait(lock, finished);
    }
    else if (!registry.destroyEnded.wait_until(
                 lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds), finished))
    {
        return MakeStatus(OrvexToolsStatusClosing, L"Application tools are closing.");
    }
    // Of several drains waiting at once, the first to wake joins the thread and the others find
    // nothing to join.
    if (registry.destroyThread.joinable())
    {
        registry.destroyThread.join();
    }
    registry.closing = false;
    // The registry is open again even after a failed close. A later drain finds closing false and
    // returns Ok, so the failure is not repeated.
    if (registry.destroyFailed)
    {
        return MakeStatus(OrvexToolsStatusFailed, L"Application tools could not finish closing.");
    }
    return MakeStatus(OrvexToolsStatusOk, {});
}

OrvexToolsStatus ToolsSessionRegistry::ResolveSession(const OrvexToolsHandle& handle, ToolsSessionLease& lease)
{
    if (!HasSessionShape(handle))
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, L"Tools handle has the wrong shape for this operation.");
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.session == nullptr || handle.id != registry.sessionId || handle.generation != registry.generation)
    {
        return MakeStatus(OrvexToolsStatusStaleHandle, L"Tools session handle is stale.");
    }
    // Retiring moves only the unique_ptr, not the session itself, so this address stays good for
    // the lease after a Destroy.
    ToolsSession& session = *registry.session;
    {
        std::lock_guard sessionLock(session.mutex_);
        // Counted while the registry lock is still held, so Destroy cannot retire the session
        // between the check and the count. Once it is retired no new lease can be taken and the
        // count only falls. The locks are taken in the order registry, then session.
        ++session.activeLeases_;
    }
    // The lease must be empty on entry: overwriting a held session would leave its count raised,
    // and closing that session would wait forever.
    lease.session_ = &session;
    return MakeStatus(OrvexToolsStatusOk, {});
}

} // namespace Orvex::Native::Tools
