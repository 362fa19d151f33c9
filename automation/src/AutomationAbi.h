#pragma once

// The frame of every export: the catch-all that keeps exceptions inside the library
// and the process-wide registry of handles behind OrvexAutomationHandle.

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandRegistry.h"

#include "orvex/automation/automation.h"

#include <exception>
#include <memory>
#include <new>

namespace Orvex::Native::Automation
{

enum class BoundaryFailureKind : std::uint32_t
{
    OutOfMemory = 1,
    StandardException = 2,
    UnknownException = 3,
};

// Writes "Orvex automation operation could not be completed." and a newline to
// standard error; allocates nothing and never throws.
void RecordBoundaryFailure(BoundaryFailureKind kind) noexcept;

// Status 7 "The operation could not be completed."; when even that cannot be built,
// the bare record (size 80, code 7).
OrvexAutomationStatus BoundaryFailureStatus() noexcept;

template <typename Implementation> OrvexAutomationStatus GuardStatusExport(Implementation&& implementation) noexcept
{
    try
    {
        return implementation();
    }
    catch (const std::bad_alloc&)
    {
        RecordBoundaryFailure(BoundaryFailureKind::OutOfMemory);
    }
    catch (const std::exception&)
    {
        RecordBoundaryFailure(BoundaryFailureKind::StandardException);
    }
    catch (...)
    {
        RecordBoundaryFailure(BoundaryFailureKind::UnknownException);
    }
    return BoundaryFailureStatus();
}

template <typename Implementation> void GuardVoidExport(Implementation&& implementation) noexcept
{
    try
    {
        implementation();
    }
    catch (const std::bad_alloc&)
    {
        RecordBoundaryFailure(BoundaryFailureKind::OutOfMemory);
    }
    catch (const std::exception&)
    {
        RecordBoundaryFailure(BoundaryFailureKind::StandardException);
    }
    catch (...)
    {
        RecordBoundaryFailure(BoundaryFailureKind::UnknownException);
    }
}

// The registry behind a handle, shared for as long as the caller holds it: status 1
// for a handle of the wrong shape, 5 for one that names no live registry.
OrvexAutomationStatus ResolveRegistry(const OrvexAutomationHandle& handle, std::shared_ptr<CommandRegistry>& registry);

// The work of the catalog and execution exports without the boundary around them,
// for the library's own jobs; each resolves the handle itself.
OrvexAutomationStatus GetCommandCountImplementation(OrvexAutomationHandle handle, std::uint32_t* count);
OrvexAutomationStatus GetCommandDescriptorImplementation(OrvexAutomationHandle handle, std::uint32_t index,
                                                         OrvexAutomationCommandDescriptor* descriptor);
OrvexAutomationStatus ExecuteImplementation(OrvexAutomationHandle handle,
                                            const OrvexAutomationCommandInvocation* invocation,
                                            OrvexAutomationCommandResult* result);

} // namespace Orvex::Native::Automation
