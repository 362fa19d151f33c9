// The exported automation interface: the frame every export follows, the handles of
// the one command registry, and the catalog and execution exports.

#include "automation/src/AutomationAbi.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/LifecycleHandlers.h"

#include "foundation/core/Export.h"

#include "orvex/runtime/lifecycle.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include <unistd.h>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t CreateArgsSize = sizeof(OrvexAutomationCreateArgs);
constexpr std::uint32_t RegistryHandleKind = 1;
constexpr std::uint32_t RuntimeHandleKind = ORVEX_RUNTIME_HANDLE_KIND_RUNTIME;

struct RegistryEntry
{
    std::uint64_t generation = 0;
    std::shared_ptr<CommandRegistry> registry;
};

std::mutex g_registryMutex;
std::unordered_map<std::uint64_t, RegistryEntry>& Registries()
{
    static std::unordered_map<std::uint64_t, RegistryEntry> registries = []
    {
        std::unordered_map<std::uint64_t, RegistryEntry> map;
        map.max_load_factor(1.0f);
        return map;
    }();
    return registries;
}
std::uint64_t g_nextRegistryHandle = 1;

bool HasRegistryShape(const OrvexAutomationHandle& handle) noexcept
{
    return handle.id != 0 && handle.generation != 0 && handle.kind == RegistryHandleKind;
}

bool IsOrigin(std::uint32_t origin) noexcept
{
    return origin >= ORVEX_AUTOMATION_ORIGIN_VIEWER && origin <= ORVEX_AUTOMATION_ORIGIN_DESKTOP;
}

bool IsGuestRoomPasswordRead(std::uint32_t commandId) noexcept
{
    static const OrvexAutomationCommandDescriptor* const descriptor =
        FindCommandDescriptorByName(L"guest.room.password.read");
    return descriptor != nullptr && descriptor->id == commandId;
}

// The record checks of an execution shared by both execution exports.
bool InvocationRecordsFit(const OrvexAutomationCommandInvocation* invocation,
                          const OrvexAutomationCommandResult* result) noexcept
{
    return invocation != nullptr && result != nullptr && invocation->size == InvocationSize &&
           invocation->payload.size == PayloadSize && invocation->context.size == ContextSize &&
           IsOrigin(invocation->context.origin) && result->size == CommandResultSize;
}

OrvexAutomationStatus CreateSteps(const OrvexAutomationCreateArgs* args, OrvexAutomationHandle* handle)
{
    if (args == nullptr || handle == nullptr || args->size != CreateArgsSize)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation create arguments did not match the CMD0 ABI contract.");
    }
    if (args->flags != 0)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation create flags must be zero for the CMD0 ABI contract.");
    }
    const OrvexRuntimeHandle runtime = args->runtime;
    if (runtime.id == 0 || runtime.generation == 0 || runtime.kind != RuntimeHandleKind)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"Automation requires a live Runtime handle.");
    }
    {
        OrvexRuntimeQuiescence quiescence{};
        quiescence.size = sizeof(quiescence);
        OrvexRuntimeStatus status = orvex_runtime_get_quiescence(runtime, &quiescence);
        if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            std::wstring message;
            try
            {
                message = FromAbiText(status.message.data, status.message.length);
            }
            catch (...)
            {
                orvex_runtime_status_dispose(&status);
                throw;
            }
            orvex_runtime_status_dispose(&status);
            return MakeStatus(ORVEX_AUTOMATION_STATUS_STALE,
                              message.empty() ? L"Automation could not validate the Runtime handle." : message);
        }
        orvex_runtime_status_dispose(&status);
    }
    {
        std::unique_lock lock(g_registryMutex);
        auto& registries = Registries();
        if (!registries.empty())
        {
            lock.unlock();
            return MakeStatus(ORVEX_AUTOMATION_STATUS_ALREADY_EXISTS,
                              L"Only one active Automation CommandRegistry is permitted.");
        }
        auto registry = CommandRegistry::CreateShared(runtime);
        const std::uint64_t id = g_nextRegistryHandle;
        registries.emplace(id, RegistryEntry{1, std::move(registry)});
        ++g_nextRegistryHandle;
        lock.unlock();
        *handle = OrvexAutomationHandle{id, 1, RegistryHandleKind, 0};
        return OkStatus();
    }
}

// A failure anywhere in creation (the registry's construction included, after which
// the registry mutex is released) leaves the handle unwritten.
OrvexAutomationStatus CreateImplementation(const OrvexAutomationCreateArgs* args, OrvexAutomationHandle* handle)
{
    try
    {
        return CreateSteps(args, handle);
    }
    catch (...)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_FAILED, L"Automation command registry failed.");
    }
}

OrvexAutomationStatus DestroyImplementation(OrvexAutomationHandle* handle)
{
    if (handle == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"Automation destroy requires a handle pointer.");
    }
    std::shared_ptr<CommandRegistry> retired;
    {
        std::lock_guard lock(g_registryMutex);
        auto& registries = Registries();
        const auto found = handle->id == 0 ? registries.end() : registries.find(handle->id);
        if (found == registries.end() || found->second.generation != handle->generation || !found->second.registry)
        {
            retired.reset();
        }
        else
        {
            retired = std::move(found->second.registry);
            registries.erase(found);
        }
    }
    if (!retired)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_STALE, L"Automation registry handle is stale or already destroyed.");
    }
    // The registry goes here unless a call in flight still holds it.
    retired.reset();
    *handle = OrvexAutomationHandle{};
    return OkStatus();
}

OrvexAutomationStatus GetCommandCountImplementation(OrvexAutomationHandle handle, std::uint32_t* count)
{
    if (count == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation command count requires an output pointer.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    std::uint32_t lifecycle = 0;
    std::uint32_t manifest = 0;
    LifecycleCommandCatalog(lifecycle);
    ManifestCommandCatalog(manifest);
    *count = lifecycle + manifest;
    return status;
}

OrvexAutomationStatus GetCommandDescriptorImplementation(OrvexAutomationHandle handle, std::uint32_t index,
                                                         OrvexAutomationCommandDescriptor* descriptor)
{
    if (descriptor == nullptr || descriptor->size != DescriptorSize)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation command descriptor output did not match the CMD0 ABI contract.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    std::uint32_t lifecycleCount = 0;
    std::uint32_t manifestCount = 0;
    const OrvexAutomationCommandDescriptor* lifecycle = LifecycleCommandCatalog(lifecycleCount);
    const OrvexAutomationCommandDescriptor* manifest = ManifestCommandCatalog(manifestCount);
    if (index < lifecycleCount)
    {
        *descriptor = lifecycle[index];
    }
    else if (index - lifecycleCount < manifestCount)
    {
        *descriptor = manifest[index - lifecycleCount];
    }
    else
    {
        DisposeStatus(status);
        return MakeStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND,
                          L"Automation command descriptor index is outside the authoritative catalog.");
    }
    return status;
}

OrvexAutomationStatus CommandIdFromNameImplementation(OrvexAutomationHandle handle, const char16_t* name,
                                                      std::uint32_t* id)
{
    if (name == nullptr || id == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Command lookup requires a stable name and output ID pointer.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(FromAbiText(name));
    if (descriptor == nullptr)
    {
        DisposeStatus(status);
        return MakeStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND,
                          L"Command stable name is not in the authoritative native catalog.");
    }
    *id = descriptor->id;
    return status;
}

OrvexAutomationStatus RegisterNativeHandlerImplementation(OrvexAutomationHandle handle, std::uint32_t commandId,
                                                          OrvexAutomationNativeHandler callback, void* user,
                                                          std::uint32_t flags)
{
    if (flags != 0)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"CMD0 native handler registration flags must be zero.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    return registry->RegisterNativeHandler(commandId, callback, user);
}

OrvexAutomationStatus QueryAvailabilityImplementation(OrvexAutomationHandle handle,
                                                      const OrvexAutomationCommandContext* context,
                                                      std::uint32_t commandId,
                                                      OrvexAutomationCommandAvailability* availability)
{
    if (context == nullptr || availability == nullptr || context->size != ContextSize || !IsOrigin(context->origin) ||
        availability->size != AvailabilitySize)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation availability query did not match the CMD0 ABI contract.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    *availability = registry->QueryAvailability(commandId, *context);
    return status;
}

OrvexAutomationStatus ExecuteImplementation(OrvexAutomationHandle handle,
                                            const OrvexAutomationCommandInvocation* invocation,
                                            OrvexAutomationCommandResult* result)
{
    if (!InvocationRecordsFit(invocation, result) ||
        invocation->payload.kind == ORVEX_AUTOMATION_PAYLOAD_TOOLS_COMMAND ||
        invocation->payload.kind == ORVEX_AUTOMATION_PAYLOAD_TRANSITION_TRIGGER ||
        IsGuestRoomPasswordRead(invocation->commandId))
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation command invocation did not match the CMD0 ABI contract.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    *result = registry->Execute(*invocation);
    return status;
}

OrvexAutomationStatus ExecutePlatformPermissionImplementation(const OrvexAutomationCommandInvocation* invocation,
                                                              OrvexAutomationCommandResult* result)
{
    if (!InvocationRecordsFit(invocation, result) || !IsPlatformPermissionCommand(invocation->commandId))
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          AutomationUiMessage(L"permission.request.invalid_request"));
    }
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(invocation->commandId);
    if (descriptor == nullptr || descriptor->minimumOrigin != ORVEX_AUTOMATION_ORIGIN_DESKTOP)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          AutomationUiMessage(L"permission.request.invalid_request.AutomationAbi.ValidateContext"));
    }
    *result = ExecutePlatformPermissionCommand(*invocation);
    return OkStatus();
}

} // namespace

void RecordBoundaryFailure(BoundaryFailureKind) noexcept
{
    static constexpr char Line[] = "Orvex automation operation could not be completed.\n";
    const ssize_t written = ::write(STDERR_FILENO, Line, sizeof(Line) - 1);
    static_cast<void>(written);
}

OrvexAutomationStatus BoundaryFailureStatus() noexcept
{
    try
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_FAILED, L"The operation could not be completed.");
    }
    catch (...)
    {
        OrvexAutomationStatus status = OkStatus();
        status.code = ORVEX_AUTOMATION_STATUS_FAILED;
        return status;
    }
}

OrvexAutomationStatus ResolveRegistry(const OrvexAutomationHandle& handle, std::shared_ptr<CommandRegistry>& registry)
{
    if (!HasRegistryShape(handle))
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                          L"Automation handle has the wrong shape for this operation.");
    }
    {
        std::lock_guard lock(g_registryMutex);
        auto& registries = Registries();
        const auto found = registries.find(handle.id);
        if (found != registries.end() && found->second.generation == handle.generation && found->second.registry)
        {
            registry = found->second.registry;
        }
    }
    if (!registry)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_STALE,
                          L"Automation registry handle is stale or no longer owned by this process.");
    }
    return OkStatus();
}

} // namespace Orvex::Native::Automation

using namespace Orvex::Native::Automation;

extern "C" ORVEX_EXPORT std::uint32_t orvex_automation_abi_version()
{
    return ORVEX_AUTOMATION_ABI_VERSION;
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_create(const OrvexAutomationCreateArgs* args,
                                                                      OrvexAutomationHandle* handle)
{
    return GuardStatusExport([&] { return CreateImplementation(args, handle); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_destroy(OrvexAutomationHandle* handle)
{
    return GuardStatusExport([&] { return DestroyImplementation(handle); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_get_command_count(OrvexAutomationHandle handle,
                                                                                 std::uint32_t* count)
{
    return GuardStatusExport([&] { return GetCommandCountImplementation(handle, count); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_get_command_descriptor(
    OrvexAutomationHandle handle, std::uint32_t index, OrvexAutomationCommandDescriptor* descriptor)
{
    return GuardStatusExport([&] { return GetCommandDescriptorImplementation(handle, index, descriptor); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_command_id_from_name(OrvexAutomationHandle handle,
                                                                                    const OrvexAutomationChar16* name,
                                                                                    std::uint32_t* id)
{
    return GuardStatusExport([&] { return CommandIdFromNameImplementation(handle, name, id); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus
orvex_automation_register_native_handler(OrvexAutomationHandle handle, std::uint32_t commandId,
                                         OrvexAutomationNativeHandler callback, void* user, std::uint32_t flags)
{
    return GuardStatusExport([&]
                             { return RegisterNativeHandlerImplementation(handle, commandId, callback, user, flags); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus
orvex_automation_query_availability(OrvexAutomationHandle handle, const OrvexAutomationCommandContext* context,
                                    std::uint32_t commandId, OrvexAutomationCommandAvailability* availability)
{
    return GuardStatusExport([&] { return QueryAvailabilityImplementation(handle, context, commandId, availability); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus
orvex_automation_execute(OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation* invocation,
                         OrvexAutomationCommandResult* result)
{
    return GuardStatusExport([&] { return ExecuteImplementation(handle, invocation, result); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_execute_platform_permission(
    const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result)
{
    return GuardStatusExport([&] { return ExecutePlatformPermissionImplementation(invocation, result); });
}

extern "C" ORVEX_EXPORT void orvex_automation_status_dispose(OrvexAutomationStatus* status)
{
    GuardVoidExport(
        [&]
        {
            if (status != nullptr)
            {
                DisposeStatus(*status);
            }
        });
}

extern "C" ORVEX_EXPORT void orvex_automation_owned_string_dispose(OrvexAutomationOwnedString* text)
{
    GuardVoidExport(
        [&]
        {
            if (text != nullptr)
            {
                DisposeOwnedString(*text);
            }
        });
}

extern "C" ORVEX_EXPORT void orvex_automation_availability_dispose(OrvexAutomationCommandAvailability* availability)
{
    GuardVoidExport(
        [&]
        {
            if (availability != nullptr)
            {
                DisposeAvailability(*availability);
            }
        });
}

extern "C" ORVEX_EXPORT void orvex_automation_result_dispose(OrvexAutomationCommandResult* result)
{
    GuardVoidExport(
        [&]
        {
            if (result != nullptr)
            {
                DisposeCommandResult(*result);
            }
        });
}
