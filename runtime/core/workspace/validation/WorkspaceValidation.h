#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/validation/ValidationFailure.h"

namespace Orvex::Native::Core
{

// The first broken rule of the whole snapshot, in the fixed order of the checks, with
// the number of the check step that found it; none when every rule holds.
struct WorkspaceRuleViolation
{
    int step = 0;
    Validation::RuleFailure failure;
};

std::optional<WorkspaceRuleViolation> FindWorkspaceRuleViolation(const DomainSnapshot& snapshot);

// The gate every workspace state passes: success, or the result of the first broken rule.
// Reads the snapshot only; the caller holds the workspace session's lock.
CoreResult ValidateWorkspaceState(const DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
