#pragma once

// The edit frame the session's public members share. Included only by the session's
// own source files.

#include "runtime/core/workspace/DomainMutationGuard.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <utility>

namespace Orvex::Native::Core
{

template <typename Edit> CoreResult WorkspaceSession::RunEdit(Edit&& edit)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    CoreResult result = std::forward<Edit>(edit)();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

} // namespace Orvex::Native::Core
