// The host's callbacks: the dispatcher and its events, the external command
// executor, start-up cancellation, and the restart of the application.

#include "runtime/session/ApplicationSession.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ApplicationRestart.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/UiLocalization.h"

#include <cstring>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

// Depth of host callbacks running on this thread; a callback may call the runtime,
// which may raise another event on the same thread.
thread_local std::uint32_t hostCallbackDepth = 0;

struct HostCallbackScope
{
    HostCallbackScope() noexcept { ++hostCallbackDepth; }
    ~HostCallbackScope() { --hostCallbackDepth; }
    HostCallbackScope(const HostCallbackScope&) = delete;
    HostCallbackScope& operator=(const HostCallbackScope&) = delete;
};

OrvexRuntimeStatus
FailureStatus(OrvexRuntimeStatusCode code, std::wstring message, OrvexRuntimeErrorCategory category = DeriveCategory,
              OrvexRuntimeErrorRecoverability recoverability = ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION)
{
    return MakeStatus(code, std::move(message), {}, 0, category, ORVEX_RUNTIME_SEVERITY_ERROR, recoverability);
}

} // namespace

bool IsInsideHostCallback() noexcept
{
    return hostCallbackDepth > 0;
}

OrvexRuntimeStatus ApplicationSession::RegisterDispatcher(const OrvexRuntimeDispatcher& record)
{
    if (record.size != sizeof(OrvexRuntimeDispatcher) || record.callback == nullptr)
    {
        return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                             L"Dispatcher registration did not match the C0 ABI contract.");
    }
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_CLOSING, L"Runtime is shutting down.");
        }
        std::memcpy(&dispatcher, &record, sizeof(OrvexRuntimeDispatcher));
        dispatcherRegistered = true;
    }
    RaiseEvent(ORVEX_RUNTIME_EVENT_DISPATCHER_REGISTERED, nullptr, 0);
    return OkStatus();
}

OrvexRuntimeStatus
ApplicationSession::RegisterExternalCommandExecutor(const OrvexRuntimeExternalCommandExecutorRegistration& registration)
{
    if (registration.size != sizeof(OrvexRuntimeExternalCommandExecutorRegistration))
    {
        return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Trigger service could not be connected.");
    }
    std::lock_guard lock(lifecycleMutex);
    if (destroying)
    {
        return FailureStatus(ORVEX_RUNTIME_STATUS_CLOSING, UiMessage(L"native.581cd6d0165ecaba"));
    }
    executorCallback = registration.callback;
    executorContext = registration.callback != nullptr ? registration.context : nullptr;
    return OkStatus();
}

ApplicationSession::ExternalCommandExecutor ApplicationSession::CopyExternalCommandExecutor() const
{
    std::lock_guard lock(lifecycleMutex);
    return {executorCallback, executorContext};
}

void ApplicationSession::RaiseEvent(std::uint32_t event, const void* payload, std::uint32_t payloadSize) noexcept
{
    OrvexRuntimeDispatcherCallback callback = nullptr;
    void* context = nullptr;
    try
    {
        std::lock_guard lock(lifecycleMutex);
        if (!dispatcherRegistered || destroying)
        {
            return;
        }
        callback = dispatcher.callback;
        context = dispatcher.context;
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
                std::lock_guard lock(session.lifecycleMutex);
                if (session.callbackLeases > 0)
                {
                    --session.callbackLeases;
                }
            }
            catch (...)
            {
            }
            session.lifecycleChanged.notify_all();
        }
    } lease{*this};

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

OrvexRuntimeStatus ApplicationSession::CancelStartup()
{
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_CLOSING, L"Runtime is shutting down.");
        }
        startupCancelled = true;
    }
    RaiseEvent(ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED, nullptr, 0);
    lifecycleChanged.notify_all();
    return OkStatus();
}

bool ApplicationSession::HasActiveOrTransitioningOutputs() const
{
    // Outputs, the output family control worker and the virtual cameras answer
    // here once their areas are part of the session; without them nothing can be
    // active.
    return false;
}

OrvexRuntimeStatus ApplicationSession::PrepareApplicationRestart()
{
    std::lock_guard editLock(workspaceEditMutex);
    {
        std::lock_guard outputLock(outputMutex);
        if (HasActiveOrTransitioningOutputs())
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_TIMED_OUT, UiMessage(L"settings.restart.prepare_busy"));
        }
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_CLOSING, UiMessage(L"native.a91734d166c014e9"));
        }
        if (restartPrepared)
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_CONFLICT, UiMessage(L"native.fb17abae3d05cb34"));
        }
        restartPrepared = true;
    }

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
        if (executable.empty() || !executable.has_parent_path())
        {
            withdraw();
            return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.bd7db6cce0fb45d7"),
                                 ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(executable, error) || error)
        {
            withdraw();
            return FailureStatus(ORVEX_RUNTIME_STATUS_NOT_FOUND, UiMessage(L"native.2f187f2b0130051b"),
                                 ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
        }

        Platform::Process::RestartLaunchRequest request;
        request.executable = executable;
        request.workingDirectory = executable.parent_path();
        request.arguments = arguments;
        const Platform::Process::RestartLaunchResult launched =
            Platform::Process::LaunchRestartAfterCurrentProcessExit(request);
        if (launched.status == Platform::Process::RestartLaunchStatus::Launched)
        {
            return OkStatus();
        }
        withdraw();
        if (launched.status == Platform::Process::RestartLaunchStatus::InvalidRequest)
        {
            return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                 L"Orvex could not restart with the current startup options.",
                                 ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
        }
        return FailureStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Orvex could not start the replacement application.",
                             ORVEX_RUNTIME_CATEGORY_LIFECYCLE, ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER);
    }
    catch (...)
    {
        withdraw();
        throw;
    }
}

bool ApplicationSession::IsApplicationRestartPrepared() const
{
    std::lock_guard lock(lifecycleMutex);
    return destroying || restartPrepared;
}

OrvexRuntimeStatus ApplicationSession::WaitForRestartParent(const std::vector<std::wstring>& commandLine,
                                                            std::uint32_t timeoutMilliseconds)
{
    if (timeoutMilliseconds < 1 || timeoutMilliseconds > ORVEX_RUNTIME_RESTART_WAIT_MAXIMUM_MILLISECONDS)
    {
        return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.ec8362eefe1fd0c9"));
    }
    const Platform::Process::RestartParentWaitResult waited =
        Platform::Process::WaitForRestartParent(commandLine, timeoutMilliseconds);
    switch (waited.status)
    {
    case Platform::Process::RestartParentWaitStatus::NoRestartParent:
    case Platform::Process::RestartParentWaitStatus::ParentExited:
        return OkStatus();
    case Platform::Process::RestartParentWaitStatus::InvalidRequest:
        return FailureStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.890a0214281e3740"));
    case Platform::Process::RestartParentWaitStatus::TimedOut:
        return FailureStatus(ORVEX_RUNTIME_STATUS_TIMED_OUT, UiMessage(L"native.5c13ae37cc6ac6ba"),
                             ORVEX_RUNTIME_CATEGORY_LIFECYCLE, ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER);
    case Platform::Process::RestartParentWaitStatus::Failed:
        break;
    }
    return FailureStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(L"native.a047e9e297b4512a"),
                         ORVEX_RUNTIME_CATEGORY_LIFECYCLE, ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER);
}

} // namespace Orvex::Native::Runtime
