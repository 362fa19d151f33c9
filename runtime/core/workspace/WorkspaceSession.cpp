#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/workspace/validation/WorkspaceValidation.h"

namespace Orvex::Native::Core
{

WorkspaceSession::WorkspaceSession(SourceDurationCallback sourceDuration, NaturalSizeCallback naturalSize,
                                   LockedEditPermissionCallback lockedEditPermission)
    : sourceDuration_(std::move(sourceDuration)), naturalSize_(std::move(naturalSize)),
      lockedEditPermission_(std::move(lockedEditPermission))
{
}

void WorkspaceSession::RestoreSnapshot(DomainSnapshot snapshot)
{
    const std::lock_guard lock(mutex_);
    state_ = std::move(snapshot);
}

CoreResult WorkspaceSession::ValidateState() const
{
    return ValidateWorkspaceState(state_);
}

} // namespace Orvex::Native::Core
