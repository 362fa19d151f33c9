/*
 * Keeps one table from command id to handler and passes each invocation through it. Construction
 * fills the table, lifecycle handlers before core ones, and then configures the operation worker.
 * An execution looks up the descriptor, checks the origin, is admitted under the mutex and runs a
 * copy of its handler with the mutex released. That mutex guards the table, the counts of running
 * executions and the shutdown flag. Shutdown raises the flag, stops the worker and empties the
 * table, in that order.
 */
#include "automation/src/CommandRegistry.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/CoreCommandHandlers.h"
#include "automation/src/LifecycleHandlers.h"

#include <cstring>
#include <thread>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t NonConcurrentBit = ORVEX_AUTOMATION_COMMAND_NON_CONCURRENT;

std::wstring DomainKey(const OrvexAutomationCommandDescriptor& descriptor)
{
    return FromAbiText(descriptor.domain);
}

// Origin 4 passes every command; any other origin must reach the minimum (compared as
// signed values, as the interface defines them).
bool OriginAllowed(std::uint32_t origin, const OrvexAutomationCommandDescriptor& descriptor) noexcept
{
    // With a minimum of 2, origin 3 passes and origin 1 does not. The signed comparison matters at
    // the top of the range: 0xFFFFFFFF counts as -1 and fails a minimum of 0, where an unsigned
    // comparison would let it through.
    return origin == ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
           static_cast<std::int32_t>(origin) >= static_cast<std::int32_t>(descriptor.minimumOrigin);
}

} // namespace

CommandRegistry::CommandRegistry(OrvexRuntimeHandle runtime) : runtime_(runtime)
{
    handlers_.max_load_factor(1.0f);
    activeExecutions_.max_load_factor(1.0f);
    // An exception that leaves a constructor skips the destructor, so the worker is stopped here
    // before the exception goes on.
    try
    {
        RegisterLifecycleHandlers();
        RegisterCoreCommandHandlers(*this);
    }
    catch (...)
    {
        tallyOperations_.Stop();
        throw;
    }
    // The tally feedback maintenance joins here once it exists.
    tallyOperations_.Configure({}, {});
}

namespace
{

void RetireRegistry(CommandRegistry* registry) noexcept
{
    if (registry->IsOwnWorkerThread())
    {
        try
        {
            std::thread([registry] { delete registry; }).detach();
        }
        catch (...)
        {
            // No thread to hand the shutdown to: keeping the registry is the one way
            // left that neither joins this thread from itself nor frees what it runs.
        }
        return;
    }
    delete registry;
}

} // namespace

std::shared_ptr<CommandRegistry> CommandRegistry::CreateShared(OrvexRuntimeHandle runtime)
{
    // If allocating the shared count throws, shared_ptr calls the deleter on the new registry, so
    // it is still shut down and freed.
    return std::shared_ptr<CommandRegistry>(new CommandRegistry(runtime), RetireRegistry);
}

CommandRegistry::~CommandRegistry()
{
    {
        // The flag gets a short locked scope of its own. Work still running on the worker may call
        // the registry and need the mutex, so holding it across Stop could deadlock.
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
    }
    tallyOperations_.Stop();
    // The table is emptied under the lock and its handlers destroyed after it, so
    // that what a handler captured may still ask the registry while it goes (and
    // hears "Commands are shutting down.").
    std::unordered_map<std::uint32_t, RegisteredCommand> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(handlers_);
    }
    retired.clear();
}

OrvexRuntimeHandle CommandRegistry::Runtime() const noexcept
{
    return runtime_;
}

TallyOperations& CommandRegistry::Operations() noexcept
{
    return tallyOperations_;
}

bool CommandRegistry::IsOwnWorkerThread() const noexcept
{
    return tallyOperations_.IsWorkerThread();
}

void CommandRegistry::RegisterLifecycleHandlers()
{
    // A local copy lets the lambdas below capture the handle by value instead of `this`, so a
    // copied handler does not point back into the registry.
    const OrvexRuntimeHandle runtime = runtime_;
    const auto keep = [this](std::uint32_t id, Handler handler)
    {
        OrvexAutomationStatus status = RegisterHandler(id, std::move(handler));
        DisposeStatus(status);
    };
    for (const std::uint32_t id : PlatformPermissionCommandIds())
    {
        keep(id, [](const OrvexAutomationCommandInvocation& invocation)
             { return ExecutePlatformPermissionCommand(invocation); });
    }
    keep(RuntimeShutdownRequestId, [runtime](const OrvexAutomationCommandInvocation& invocation)
         { return ExecuteRuntimeShutdownRequest(runtime, invocation); });
    keep(RuntimeStartupCancelId, [runtime](const OrvexAutomationCommandInvocation& invocation)
         { return ExecuteRuntimeStartupCancel(runtime, invocation); });
    for (const std::uint32_t id : ReleaseUpdateCommandIds())
    {
        keep(id, [runtime](const OrvexAutomationCommandInvocation& invocation)
             { return ExecuteReleaseUpdateCommand(runtime, invocation); });
    }
}

OrvexAutomationStatus CommandRegistry::RegisterHandler(std::uint32_t commandId, Handler handler)
{
    // This check has to come before the wrapping below: a lambda that holds an empty handler is
    // itself not empty and would pass the same check in RegisterHandlerImpl. The mistake would
    // then show up only as a failed execution.
    if (!handler)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"Command handler cannot be empty.");
    }
    return RegisterHandlerImpl(
        commandId,
        [handler = std::move(handler)](const OrvexAutomationCommandInvocation& invocation,
                                       const CommandResponseProjection&) { return handler(invocation); },
        false);
}

OrvexAutomationStatus CommandRegistry::RegisterProjectedHandler(std::uint32_t commandId, ProjectedHandler handler)
{
    return RegisterHandlerImpl(commandId, std::move(handler), false);
}

// Checks the id before the handler, so an unknown id with an empty handler gives NOT_FOUND through
// RegisterProjectedHandler but INVALID_ARGUMENT through RegisterHandler. The duplicate check
// shares one lock with the insertion, so two threads registering the same id cannot both succeed.
OrvexAutomationStatus CommandRegistry::RegisterHandlerImpl(std::uint32_t commandId, ProjectedHandler handler,
                                                           bool native)
{
    if (FindCommandDescriptor(commandId) == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND, L"Command is not available.");
    }
    if (!handler)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"Command handler cannot be empty.");
    }
    std::unique_lock lock(mutex_);
    if (shuttingDown_)
    {
        lock.unlock();
        return MakeStatus(ORVEX_AUTOMATION_STATUS_SHUTTING_DOWN, L"Commands are shutting down.");
    }
    if (handlers_.count(commandId) != 0)
    {
        lock.unlock();
        return MakeStatus(ORVEX_AUTOMATION_STATUS_ALREADY_EXISTS, L"Command is already registered.");
    }
    handlers_.emplace(commandId, RegisteredCommand{std::move(handler), native});
    return OkStatus();
}

OrvexAutomationCommandResult CommandRegistry::Execute(const OrvexAutomationCommandInvocation& invocation)
{
    return ExecuteWithProjection(invocation, CommandResponseProjection{});
}

// Pairs with the increment in ExecuteWithProjection and must run exactly once for each admitted
// execution. An extra call would wrap the unsigned count from 0 to 4294967295 and leave a
// non-concurrent command looking busy.
void CommandRegistry::FinishExecution(std::uint32_t commandId) noexcept
{
    std::lock_guard lock(mutex_);
    --activeExecutions_[commandId];
}

OrvexAutomationCommandResult CommandRegistry::ExecuteWithProjection(const OrvexAutomationCommandInvocation& invocation,
                                                                    const CommandResponseProjection& projection)
{
    const std::uint32_t commandId = invocation.commandId;
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_UNAVAILABLE, 0, L"Command is not available.");
    }
    if (!OriginAllowed(invocation.context.origin, *descriptor))
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, 0, L"This action is not allowed.",
                                 DomainKey(*descriptor));
    }
    ProjectedHandler handler;
    {
        std::unique_lock lock(mutex_);
        if (shuttingDown_)
        {
            lock.unlock();
            return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, ORVEX_AUTOMATION_LIFECYCLE_KEEP_RUNNING,
                                     L"Commands are shutting down.");
        }
        const auto found = handlers_.find(commandId);
        if (found == handlers_.end())
        {
            lock.unlock();
            return MakeCommandResult(ORVEX_AUTOMATION_RESULT_UNAVAILABLE, 0, L"Command is not ready.",
                                     DomainKey(*descriptor));
        }
        // The first execution of a command creates its count as 0. A second, overlapping call of a
        // flagged command sees 1 and is rejected, also when the handler itself makes that call; an
        // unflagged command goes on to 2. Test and increment share the lock, so two threads cannot
        // both see 0.
        std::uint32_t& active = activeExecutions_[commandId];
        if ((descriptor->flags & NonConcurrentBit) != 0 && active != 0)
        {
            lock.unlock();
            return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, 0,
                                     L"A non-concurrent command execution is already active.", DomainKey(*descriptor));
        }
        // Copied so that the handler can run without the mutex, which is not recursive, and may
        // itself call the registry. The copy comes before the increment, because copying can throw
        // and the count would then stay raised.
        handler = found->second.handler;
        ++active;
    }
    // Cancellation is looked at only after admission, so a canceled call to an unknown or busy
    // command gets that answer instead. The count is already raised and has to be lowered on this
    // path as well.
    if (invocation.option != 0)
    {
        FinishExecution(commandId);
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_CANCELED, 0,
                                 L"Command invocation was canceled before execution.");
    }
    try
    {
        // FinishExecution is noexcept, so only the handler can lead into the catch below, and the
        // count is lowered once on either path.
        OrvexAutomationCommandResult result = handler(invocation, projection);
        FinishExecution(commandId);
        return result;
    }
    catch (...)
    {
        FinishExecution(commandId);
    }
    try
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_FAILED, 0, L"Command could not be completed.");
    }
    catch (...)
    {
        // Out of memory even for the message: the bare failed result.
        OrvexAutomationCommandResult result{};
        result.size = CommandResultSize;
        result.code = ORVEX_AUTOMATION_RESULT_FAILED;
        result.message.size = OwnedStringSize;
        result.key.size = OwnedStringSize;
        return result;
    }
}

// The answer is a snapshot: it reserves nothing, and the state can change once the lock is
// released, so ExecuteWithProjection repeats these checks itself.
OrvexAutomationCommandAvailability CommandRegistry::QueryAvailability(std::uint32_t commandId,
                                                                      const OrvexAutomationCommandContext& context)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_NOT_AVAILABLE, false, L"Command is not available.");
    }
    std::unique_lock lock(mutex_);
    if (shuttingDown_)
    {
        lock.unlock();
        return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_SHUTTING_DOWN, false, L"Commands are shutting down.");
    }
    if (!OriginAllowed(context.origin, *descriptor))
    {
        lock.unlock();
        return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_NOT_ALLOWED, false, L"This action is not allowed.",
                                DomainKey(*descriptor));
    }
    if (handlers_.count(commandId) == 0)
    {
        lock.unlock();
        return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_NOT_AVAILABLE, false, L"Command is not ready.",
                                DomainKey(*descriptor));
    }
    // Using find rather than operator[] keeps a query from adding an entry; a command that has not
    // run yet has none and counts as idle.
    const auto active = activeExecutions_.find(commandId);
    if ((descriptor->flags & NonConcurrentBit) != 0 && active != activeExecutions_.end() && active->second != 0)
    {
        lock.unlock();
        return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_BUSY, false,
                                L"A non-concurrent command execution is already active.", DomainKey(*descriptor));
    }
    lock.unlock();
    return MakeAvailability(ORVEX_AUTOMATION_AVAILABILITY_AVAILABLE, true, {});
}

bool CommandRegistry::CanExecuteWithoutPresentation(std::uint32_t commandId)
{
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find(commandId);
    return found != handlers_.end() && !shuttingDown_ && !found->second.native;
}

} // namespace Orvex::Native::Automation
