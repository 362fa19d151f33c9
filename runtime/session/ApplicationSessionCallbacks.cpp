// The host's callbacks: the dispatcher and its events, the external command
// executor, start-up cancellation, and the restart of the application.

#include "runtime/session/ApplicationSession.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ApplicationRestart.h"
#include "runtime/session/UiLocalization.h"

#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

// Depth of host callbacks running on this thread; a callback may call the runtime,
// which may raise another event on the same thread.
thread_local std::uint32_t hostCallbackDepth = 0;

// Counts one running host callback for as long as it lives: RaiseEvent creates it around the
// host's call and IsInsideHostCallback reads the count. Copying is deleted because a copy would
// decrement without having incremented, and the unsigned depth would wrap below zero.
struct HostCallbackScope
{
    HostCallbackScope() noexcept { ++hostCallbackDepth; }
    ~HostCallbackScope() { --hostCallbackDepth; }
    HostCallbackScope(const HostCallbackScope&) = delete;
    HostCallbackScope& operator=(const HostCallbackScope&) = delete;
};

// Severity is fixed at Error. A caller overrides the default category or recoverability where it
// matters, such as RetryLater when the same call may work on another try.
RuntimeResult Failure(RuntimeCode code, std::wstring message, ErrorCategory category = DeriveCategory,
                      ErrorRecoverability recoverability = ErrorRecoverability::AbandonOperation)
{
    return MakeResult(code, std::move(message), category, ErrorSeverity::Error, recoverability);
}

} // namespace

// Answers for the calling thread alone, since the depth is thread-local. A callback that causes a
// second event takes the depth from 1 to 2, and the answer stays true until the outer callback has
// returned.
bool IsInsideHostCallback() noexcept
{
    return hostCallbackDepth > 0;
}

RuntimeResult ApplicationSession::RegisterDispatcher(const HostDispatcher& record)
{
    if (record.callback == nullptr)
    {
        return Failure(RuntimeCode::InvalidArgument, L"Dispatcher registration did not match the C0 ABI contract.");
    }
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return Failure(RuntimeCode::Closing, L"Runtime is shutting down.");
        }
        // Registering again replaces the earlier record. Record and flag change under one lock, so
        // RaiseEvent cannot see the flag without its callback.
        dispatcher = record;
        dispatcherRegistered = true;
    }
    // Raised once the record is stored and the lock released, so the new dispatcher itself
    // receives this event; RaiseEvent takes lifecycleMutex on its own.
    RaiseEvent(HostEvents::DispatcherRegistered, nullptr, 0);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::RegisterExternalCommandExecutor(const ExternalCommandExecutor& registration)
{
    // Trigger actions run through the executor: the scheduler stops before it goes and
    // starts once one is there.
    if (registration.callback == nullptr)
    {
        StopTriggerScheduler();
    }
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return Failure(RuntimeCode::Closing, UiMessage(L"native.581cd6d0165ecaba"));
        }
        // The three fields change under one lock, so CopyExternalCommandExecutor cannot return a
        // callback paired with another registration's context. A null callback also clears context
        // and bridge, leaving no pointer to host data behind.
        executor.callback = registration.callback;
        executor.context = registration.callback != nullptr ? registration.context : nullptr;
        executor.bridge = registration.callback != nullptr ? registration.bridge : TriggerCommandBridge{};
    }
    if (registration.callback != nullptr)
    {
        StartTriggerScheduler();
    }
    return RuntimeOk();
}

// Returns a copy, so the caller can run the command without holding lifecycleMutex. The callback
// in it is null while no executor is registered.
ApplicationSession::ExternalCommandExecutor ApplicationSession::CopyExternalCommandExecutor() const
{
    std::lock_guard lock(lifecycleMutex);
    return executor;
}

// Delivers the event synchronously on the calling thread, passing the payload pointer through as
// it is, so the payload has to stay valid until this returns. Without a dispatcher, or once
// destruction has begun, the event is dropped silently.
void ApplicationSession::RaiseEvent(std::uint32_t event, const void* payload, std::uint32_t payloadSize) noexcept
{
    HostEventCallback callback = nullptr;
    void* context = nullptr;
    try
    {
        std::lock_guard lock(lifecycleMutex);
        if (!dispatcherRegistered || destroying)
        {
            return;
        }
        // Callback and context are copied so that the host is called without lifecycleMutex held.
        // A callback may call back into methods that take this lock.
        callback = dispatcher.callback;
        context = dispatcher.context;
        // Taken in the same locked section as the check of destroying: a destruction that begins
        // later already finds the lease counted.
        ++callbackLeases;
    }
    catch (...)
    {
        return;
    }

    // The lease makes destruction wait until the callback has returned.
    struct CallbackLease
    {
        ApplicationSession& session;
        ~CallbackLease()
        {
            try
            {
                // Told under the lock, as CompleteRuntimeCall does.
                std::lock_guard lock(session.lifecycleMutex);
                if (session.callbackLeases > 0)
                {
                    --session.callbackLeases;
                }
                session.lifecycleChanged.notify_all();
            }
            catch (...)
            {
            }
        }
    } lease{*this};

    // Declared after the lease and therefore destroyed before it: the thread's depth has dropped
    // by the time a waiting destruction can go on.
    HostCallbackScope scope;
    try
    {
        callback(context, event, payload, payloadSize);
    }
    catch (...)
    {
        // A host callback's failure is its own; the event is simply delivered.
    }
}

RuntimeResult ApplicationSession::CancelStartup()
{
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return Failure(RuntimeCode::Closing, L"Runtime is shutting down.");
        }
        // Set before the event and the wake-up below, so a callback or a woken waiter that looks
        // at the flag finds it already true.
        startupCancelled = true;
    }
    RaiseEvent(HostEvents::StartupCancelled, nullptr, 0);
    lifecycleChanged.notify_all();
    return RuntimeOk();
}

bool ApplicationSession::HasActiveOrTransitioningOutputs() const
{
    // The output family control worker and the virtual cameras answer here once
    // their areas are part of the session.
    return HasActiveOutputSessions();
}

// Reserves the restart first and launches the replacement second. Locks are taken in the order
// workspaceEditMutex, outputMutex, lifecycleMutex; the last two are released before the launch,
// while the edit lock is held to the end so that workspace edits taking it wait.
RuntimeResult ApplicationSession::PrepareApplicationRestart()
{
    std::lock_guard editLock(workspaceEditMutex);
    {
        std::lock_guard outputLock(outputMutex);
        if (HasActiveOrTransitioningOutputs())
        {
            return Failure(RuntimeCode::TimedOut, UiMessage(L"settings.restart.prepare_busy"));
        }
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return Failure(RuntimeCode::Closing, UiMessage(L"native.a91734d166c014e9"));
        }
        if (restartPrepared)
        {
            return Failure(RuntimeCode::Conflict, UiMessage(L"native.fb17abae3d05cb34"));
        }
        // Marks the restart before the slow work begins, so a second request gets Conflict. Each
        // failure after this point has to call withdraw, or later requests would be refused for
        // good.
        restartPrepared = true;
    }

    // Takes the reservation back after a failed launch. It is noexcept because it also runs inside
    // the catch block below, where the original exception must survive to be rethrown.
    const auto withdraw = [this]() noexcept
    {
        try
        {
            std::lock_guard lock(lifecycleMutex);
            if (!destroying)
            {
                restartPrepared = false;
            }
        }
        catch (...)
        {
        }
    };

    try
    {
        const std::filesystem::path executable = Platform::Foundation::ResolveExecutablePath();
        // The parent folder becomes the working directory of the new process: /opt/app/program
        // runs in /opt/app. A bare file name has no parent and is refused.
        if (executable.empty() || !executable.has_parent_path())
        {
            withdraw();
            return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.bd7db6cce0fb45d7"),
                           ErrorCategory::Lifecycle);
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(executable, error) || error)
        {
            withdraw();
            return Failure(RuntimeCode::NotFound, UiMessage(L"native.2f187f2b0130051b"), ErrorCategory::Lifecycle);
        }

        Platform::Process::RestartLaunchRequest request;
        request.executable = executable;
        request.workingDirectory = executable.parent_path();
        request.arguments = arguments;
        const Platform::Process::RestartLaunchResult launched =
            Platform::Process::LaunchRestartAfterCurrentProcessExit(request);
        // restartPrepared stays set on success, so IsApplicationRestartPrepared keeps answering
        // true while this process winds down.
        if (launched.status == Platform::Process::RestartLaunchStatus::Launched)
        {
            return RuntimeOk();
        }
        withdraw();
        if (launched.status == Platform::Process::RestartLaunchStatus::InvalidRequest)
        {
            return Failure(RuntimeCode::InvalidArgument, L"Orvex could not restart with the current startup options.",
                           ErrorCategory::Lifecycle);
        }
        return Failure(RuntimeCode::Failed, L"Orvex could not start the replacement application.",
                       ErrorCategory::Lifecycle, ErrorRecoverability::RetryLater);
    }
    catch (...)
    {
        withdraw();
        throw;
    }
}

// Also true during destruction, so a caller that holds back work for a restart holds it back for a
// shutdown as well.
bool ApplicationSession::IsApplicationRestartPrepared() const
{
    std::lock_guard lock(lifecycleMutex);
    return destroying || restartPrepared;
}

RuntimeResult ApplicationSession::WaitForRestartParent(const std::vector<std::wstring>& commandLine,
                                                       std::uint32_t timeoutMilliseconds)
{
    // Zero is refused along with values above the maximum, so the wait is neither empty nor
    // unbounded.
    if (timeoutMilliseconds < 1 || timeoutMilliseconds > RestartWaitMaximumMilliseconds)
    {
        return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.ec8362eefe1fd0c9"));
    }
    const Platform::Process::RestartParentWaitResult waited =
        Platform::Process::WaitForRestartParent(commandLine, timeoutMilliseconds);
    switch (waited.status)
    {
    // A start without a restart parent is the ordinary case and counts as success, just like a
    // parent that has exited.
    case Platform::Process::RestartParentWaitStatus::NoRestartParent:
    case Platform::Process::RestartParentWaitStatus::ParentExited:
        return RuntimeOk();
    case Platform::Process::RestartParentWaitStatus::InvalidRequest:
        return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.890a0214281e3740"));
    case Platform::Process::RestartParentWaitStatus::TimedOut:
        return Failure(RuntimeCode::TimedOut, UiMessage(L"native.5c13ae37cc6ac6ba"), ErrorCategory::Lifecycle,
                       ErrorRecoverability::RetryLater);
    case Platform::Process::RestartParentWaitStatus::Failed:
        break;
    }
    // Reached by the Failed status and by a status value the switch does not list.
    return Failure(RuntimeCode::Failed, UiMessage(L"native.a047e9e297b4512a"), ErrorCategory::Lifecycle,
                   ErrorRecoverability::RetryLater);
}

} // namespace Orvex::Native::Runtime
