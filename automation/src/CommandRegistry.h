#pragma once

// The automation library's one long-lived object: the handler table of every
// command, the dispatch of each invocation through a fixed series of checks, and the
// answer to availability queries. The host creates it for a live runtime handle
// through orvex_automation_create.
//
// Members and the steps of construction and destruction keep their fixed order;
// handler sets, stores and workers join at their own place in that order.

#include "automation/src/CommandResponseProjection.h"
#include "automation/src/TallyOperations.h"

#include "orvex/automation/automation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Orvex::Native::Automation
{

class CommandRegistry
{
public:
    using Handler = std::function<OrvexAutomationCommandResult(const OrvexAutomationCommandInvocation&)>;
    using ProjectedHandler = std::function<OrvexAutomationCommandResult(const OrvexAutomationCommandInvocation&,
                                                                        const CommandResponseProjection&)>;

    // Registers the lifecycle handlers and starts the operation worker. Throws on
    // failure.
    explicit CommandRegistry(OrvexRuntimeHandle runtime);
    // The registry as the handles share it. Whoever drops the last share on one of
    // the registry's own worker threads does not destroy it there (its shutdown joins
    // those threads): a thread of its own runs the whole shutdown instead.
    static std::shared_ptr<CommandRegistry> CreateShared(OrvexRuntimeHandle runtime);
    // From here on registrations, executions and availability queries answer
    // "Commands are shutting down."; never throws.
    ~CommandRegistry();

    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    OrvexRuntimeHandle Runtime() const noexcept;
    // The asynchronous operations the interface begins and the host polls.
    TallyOperations& Operations() noexcept;
    // True on a thread the registry's shutdown joins.
    bool IsOwnWorkerThread() const noexcept;

    // A handler that ignores the projection. Status 1 for an empty handler, 4 for an
    // id the catalog lacks, 6 while shutting down, 3 when the id has a handler (the
    // first stays).
    OrvexAutomationStatus RegisterHandler(std::uint32_t commandId, Handler handler);
    OrvexAutomationStatus RegisterProjectedHandler(std::uint32_t commandId, ProjectedHandler handler);
    // The host's own handler, wrapped with the admission rules of the desktop
    // commands; such a command needs the host's presentation.
    OrvexAutomationStatus RegisterNativeHandler(std::uint32_t commandId, OrvexAutomationNativeHandler callback,
                                                void* context);

    // Runs the command on the calling thread; never throws.
    OrvexAutomationCommandResult Execute(const OrvexAutomationCommandInvocation& invocation);
    OrvexAutomationCommandResult ExecuteWithProjection(const OrvexAutomationCommandInvocation& invocation,
                                                       const CommandResponseProjection& projection);

    OrvexAutomationCommandAvailability QueryAvailability(std::uint32_t commandId,
                                                         const OrvexAutomationCommandContext& context);

    // True when the command has a handler that is not the host's and the registry is
    // not shutting down.
    bool CanExecuteWithoutPresentation(std::uint32_t commandId);

    // The body of "replay.buffer.status.get" or "replay.hardware.status.get" from the
    // runtime's replay snapshots. False, with json untouched, for any other command,
    // without a runtime, or when the snapshot the body needs cannot be read.
    bool ReadReplayStatusResponse(std::uint32_t commandId, std::string& json);

private:
    struct RegisteredCommand
    {
        ProjectedHandler handler;
        bool native = false;
    };

    void RegisterLifecycleHandlers();
    OrvexAutomationStatus RegisterHandlerImpl(std::uint32_t commandId, ProjectedHandler handler, bool native);
    void FinishExecution(std::uint32_t commandId) noexcept;

    OrvexRuntimeHandle runtime_;
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, RegisteredCommand> handlers_;
    std::unordered_map<std::uint32_t, std::uint32_t> activeExecutions_;
    bool shuttingDown_ = false;
    TallyOperations tallyOperations_;
};

} // namespace Orvex::Native::Automation
