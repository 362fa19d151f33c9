// The lifecycle exports: version, create, destroy and drain, the host's callbacks,
// start-up cancellation and restart, operations and quiescence.

#include "runtime/abi/LifecycleExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/TriggerCommandBridge.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <exception>
#include <memory>

namespace Orvex::Native::Runtime
{

static_assert(HostEvents::DispatcherRegistered == ORVEX_RUNTIME_EVENT_DISPATCHER_REGISTERED);
static_assert(HostEvents::StartupCancelled == ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED);
static_assert(HostEvents::CommittedStateChanged == ORVEX_RUNTIME_EVENT_COMMITTED_STATE_CHANGED);

namespace
{

OrvexRuntimeStatus InvalidStatus(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

OrvexRuntimeStatus CreationFailedStatus(std::wstring_view key) noexcept
{
    try
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(key));
    }
    catch (...)
    {
        // The bare failure record, as the export frame builds it when even a status
        // cannot be built.
        OrvexRuntimeStatus status{};
        status.size = RuntimeStatusSize;
        status.code = ORVEX_RUNTIME_STATUS_FAILED;
        return status;
    }
}

// Runs the creation steps after the records have been checked and the handle
// cleared; gives the reservation back on any failure.
OrvexRuntimeStatus CreateReservedRuntime(const OrvexRuntimeCreateArgs& args, OrvexRuntimeHandle& runtime,
                                         std::uint64_t token)
{
    try
    {
        auto session = std::make_shared<ApplicationSession>(CopyArguments(args));
        const RuntimeResult startup = session->CoreStartupStatus();
        if (startup.Failed())
        {
            session.reset();
            CancelRuntimeCreation(token);
            return ToStatus(startup);
        }
        RuntimeHandle created;
        const RuntimeResult registered = CreateRuntimeHandle(std::move(session), created, token);
        if (registered.Failed())
        {
            CancelRuntimeCreation(token);
            return ToStatus(registered);
        }
        runtime = ToAbiHandle(created);
        return ToStatus(registered);
    }
    catch (...)
    {
        CancelRuntimeCreation(token);
        throw;
    }
}

} // namespace

std::vector<std::wstring> CopyArguments(const OrvexRuntimeCreateArgs& args)
{
    std::vector<std::wstring> copied;
    copied.reserve(args.argumentCount);
    for (std::uint32_t index = 0; index < args.argumentCount; ++index)
    {
        const char16_t* text = args.arguments != nullptr ? args.arguments[index] : nullptr;
        copied.push_back(text != nullptr ? Abi::FromAbiText(text) : std::wstring());
    }
    return copied;
}

std::uint32_t orvex_runtime_abi_version_implementation()
{
    return ORVEX_RUNTIME_ABI_VERSION;
}

OrvexRuntimeStatus orvex_runtime_get_abi_version_implementation(OrvexRuntimeAbiVersion* version)
{
    if (version == nullptr || version->size != sizeof(OrvexRuntimeAbiVersion))
    {
        return InvalidStatus(L"Runtime version request is invalid.");
    }
    version->major = static_cast<std::uint16_t>(ORVEX_RUNTIME_ABI_VERSION >> 16);
    version->minor = static_cast<std::uint16_t>(ORVEX_RUNTIME_ABI_VERSION & 0xFFFFu);
    version->reserved = 0;
    return OkStatus();
}

OrvexRuntimeStatus orvex_runtime_create_implementation(const OrvexRuntimeCreateArgs* args, OrvexRuntimeHandle* runtime)
{
    try
    {
        if (args == nullptr || runtime == nullptr || args->size != sizeof(OrvexRuntimeCreateArgs))
        {
            return InvalidStatus(L"Runtime create arguments did not match the C0 ABI contract.");
        }
        if (args->argumentCount != 0 && args->arguments == nullptr)
        {
            return InvalidStatus(L"Runtime create received an argument count without an argument vector.");
        }
        *runtime = OrvexRuntimeHandle{};
        std::uint64_t token = 0;
        const RuntimeResult reserved = ReserveRuntimeCreation(token);
        if (reserved.Failed())
        {
            return ToStatus(reserved);
        }
        return CreateReservedRuntime(*args, *runtime, token);
    }
    catch (const std::exception&)
    {
        return CreationFailedStatus(L"native.940de9a425d61ce5");
    }
    catch (...)
    {
        return CreationFailedStatus(L"native.RuntimeAbi.77488fd6025f");
    }
}

OrvexRuntimeStatus orvex_runtime_destroy_implementation(OrvexRuntimeHandle* runtime)
{
    if (runtime == nullptr)
    {
        return InvalidStatus(L"Runtime destroy requires a handle pointer.");
    }
    RuntimeHandle handle = FromAbiHandle(*runtime);
    const RuntimeResult destroyed = DestroyRuntimeHandle(handle);
    if (handle != FromAbiHandle(*runtime))
    {
        *runtime = ToAbiHandle(handle);
    }
    return ToStatus(destroyed);
}

OrvexRuntimeStatus orvex_runtime_drain_shutdown_implementation(std::uint32_t timeoutMilliseconds)
{
    static_assert(DrainWithoutLimit == ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT);
    return ToStatus(DrainRetiringRuntime(timeoutMilliseconds));
}

OrvexRuntimeStatus orvex_runtime_register_dispatcher_implementation(OrvexRuntimeHandle runtime,
                                                                    const OrvexRuntimeDispatcher* dispatcher)
{
    if (dispatcher == nullptr || dispatcher->size != sizeof(OrvexRuntimeDispatcher))
    {
        return InvalidStatus(L"Dispatcher registration did not match the C0 ABI contract.");
    }
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(session->RegisterDispatcher(HostDispatcher{dispatcher->callback, dispatcher->context}));
        });
}

OrvexRuntimeStatus orvex_runtime_register_external_command_executor_implementation(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalCommandExecutorRegistration* registration)
{
    if (registration == nullptr || registration->size != sizeof(OrvexRuntimeExternalCommandExecutorRegistration))
    {
        return InvalidStatus(L"External command executor registration did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(session->RegisterExternalCommandExecutor(
                {registration->callback, registration->context,
                 MakeExternalCommandBridge(registration->callback, registration->context)}));
        });
}

OrvexRuntimeStatus orvex_runtime_cancel_startup_implementation(OrvexRuntimeHandle runtime)
{
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->CancelStartup()); });
}

OrvexRuntimeStatus orvex_runtime_prepare_application_restart_implementation(OrvexRuntimeHandle runtime)
{
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->PrepareApplicationRestart()); });
}

OrvexRuntimeStatus orvex_runtime_wait_for_restart_parent_implementation(const OrvexRuntimeCreateArgs* args,
                                                                        std::uint32_t timeoutMilliseconds)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeCreateArgs) || timeoutMilliseconds < 1 ||
        timeoutMilliseconds > ORVEX_RUNTIME_RESTART_WAIT_MAXIMUM_MILLISECONDS ||
        (args->argumentCount != 0 && args->arguments == nullptr))
    {
        return InvalidStatus(UiMessage(L"native.92bd11aab61b0948"));
    }
    static_assert(RestartWaitMaximumMilliseconds == ORVEX_RUNTIME_RESTART_WAIT_MAXIMUM_MILLISECONDS);
    return ToStatus(ApplicationSession::WaitForRestartParent(CopyArguments(*args), timeoutMilliseconds));
}

OrvexRuntimeStatus orvex_runtime_begin_operation_implementation(OrvexRuntimeHandle runtime,
                                                                const OrvexRuntimeOperationBeginArgs* args,
                                                                OrvexRuntimeHandle* operation)
{
    if (args == nullptr || operation == nullptr || args->size != sizeof(OrvexRuntimeOperationBeginArgs))
    {
        return InvalidStatus(L"Operation begin arguments did not match the C0 ABI contract.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The registry compares the session object, not the lease around it.
                                   RuntimeHandle opened;
                                   const RuntimeResult result = CreateOperationHandle(session, opened);
                                   if (result.Succeeded())
                                   {
                                       *operation = ToAbiHandle(opened);
                                   }
                                   return ToStatus(result);
                               });
}

OrvexRuntimeStatus orvex_runtime_complete_operation_implementation(OrvexRuntimeHandle* operation)
{
    if (operation == nullptr)
    {
        return InvalidStatus(L"Operation completion requires a handle pointer.");
    }
    RuntimeHandle handle = FromAbiHandle(*operation);
    const RuntimeResult completed = CompleteOperationHandle(handle);
    if (completed.Succeeded())
    {
        *operation = OrvexRuntimeHandle{};
    }
    return ToStatus(completed);
}

OrvexRuntimeStatus orvex_runtime_get_quiescence_implementation(OrvexRuntimeHandle runtime,
                                                               OrvexRuntimeQuiescence* quiescence)
{
    if (quiescence == nullptr || quiescence->size != sizeof(OrvexRuntimeQuiescence))
    {
        return InvalidStatus(L"Quiescence output did not match the C0 ABI contract.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   const QuiescenceState state = session->QueryQuiescence();
                                   quiescence->startupCancelled = state.startupCancelled ? 1u : 0u;
                                   quiescence->quiescent = state.quiescent ? 1u : 0u;
                                   quiescence->callbacksInFlight = state.callbacksInFlight;
                                   quiescence->openOperations = state.openOperations;
                                   quiescence->reserved = 0;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_wait_for_quiescence_implementation(OrvexRuntimeHandle runtime,
                                                                    std::uint32_t timeoutMilliseconds,
                                                                    std::uint32_t* quiescent)
{
    if (quiescent == nullptr)
    {
        return InvalidStatus(UiMessage(L"native.99b606ffb62f99f8"));
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   *quiescent = session->WaitForQuiescence(timeoutMilliseconds) ? 1u : 0u;
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

namespace Runtime = Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT std::uint32_t orvex_runtime_abi_version(void)
{
    return Runtime::GuardValueExport([] { return Runtime::orvex_runtime_abi_version_implementation(); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_get_abi_version(OrvexRuntimeAbiVersion* version)
{
    return Runtime::GuardStatusExport([&] { return Runtime::orvex_runtime_get_abi_version_implementation(version); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_create(const OrvexRuntimeCreateArgs* args,
                                                                OrvexRuntimeHandle* runtime)
{
    return Runtime::GuardStatusExport([&] { return Runtime::orvex_runtime_create_implementation(args, runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_destroy(OrvexRuntimeHandle* runtime)
{
    return Runtime::GuardStatusExport([&] { return Runtime::orvex_runtime_destroy_implementation(runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_drain_shutdown(std::uint32_t timeoutMilliseconds)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_drain_shutdown_implementation(timeoutMilliseconds); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_register_dispatcher(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeDispatcher* dispatcher)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_register_dispatcher_implementation(runtime, dispatcher); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_register_external_command_executor(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalCommandExecutorRegistration* registration)
{
    return Runtime::GuardStatusExport(
        [&]
        { return Runtime::orvex_runtime_register_external_command_executor_implementation(runtime, registration); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_cancel_startup(OrvexRuntimeHandle runtime)
{
    return Runtime::GuardStatusExport([&] { return Runtime::orvex_runtime_cancel_startup_implementation(runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_prepare_application_restart(OrvexRuntimeHandle runtime)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_prepare_application_restart_implementation(runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_wait_for_restart_parent(const OrvexRuntimeCreateArgs* args,
                                                                                 std::uint32_t timeoutMilliseconds)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_wait_for_restart_parent_implementation(args, timeoutMilliseconds); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_begin_operation(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeOperationBeginArgs* args,
                                                                         OrvexRuntimeHandle* operation)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_begin_operation_implementation(runtime, args, operation); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_complete_operation(OrvexRuntimeHandle* operation)
{
    return Runtime::GuardStatusExport([&]
                                      { return Runtime::orvex_runtime_complete_operation_implementation(operation); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_get_quiescence(OrvexRuntimeHandle runtime,
                                                                        OrvexRuntimeQuiescence* quiescence)
{
    return Runtime::GuardStatusExport(
        [&] { return Runtime::orvex_runtime_get_quiescence_implementation(runtime, quiescence); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_wait_for_quiescence(OrvexRuntimeHandle runtime,
                                                                             std::uint32_t timeoutMilliseconds,
                                                                             std::uint32_t* quiescent)
{
    return Runtime::GuardStatusExport(
        [&]
        { return Runtime::orvex_runtime_wait_for_quiescence_implementation(runtime, timeoutMilliseconds, quiescent); });
}
