/*
 * Guards the workspace state with one mutex and hands it out or replaces it as a whole. Members
 * that touch the state from outside create a StateLock first, while ValidateState and NewDomainId
 * take none because edits call them with the mutex already held.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include <cassert>

namespace Orvex::Native::Core
{

WorkspaceSession::StateLock::StateLock(const WorkspaceSession& session) : session_(session)
{
    // A public member that calls another public member would deadlock on the
    // non-recursive mutex; stop at the faulty call instead.
    assert(session_.owner_.load(std::memory_order_relaxed) != std::this_thread::get_id());
    session_.mutex_.lock();
    // Relaxed order is enough, since a thread only looks for its own id and always sees its own
    // writes.
    session_.owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

WorkspaceSession::StateLock::~StateLock()
{
    // Cleared before the unlock, because clearing afterwards could erase the id of the next
    // holder.
    session_.owner_.store(std::thread::id{}, std::memory_order_relaxed);
    session_.mutex_.unlock();
}

WorkspaceSession::WorkspaceSession(SourceDurationCallback sourceDuration, NaturalSizeCallback naturalSize,
                                   LockedEditPermissionCallback lockedEditPermission)
    : sourceDuration_(std::move(sourceDuration)), naturalSize_(std::move(naturalSize)),
      lockedEditPermission_(std::move(lockedEditPermission)), idRandom_(&SecureDomainIdRandomSource())
{
}

void WorkspaceSession::RestoreSnapshot(DomainSnapshot snapshot)
{
    const StateLock lock(*this);
    state_ = std::move(snapshot);
}

DomainSnapshot WorkspaceSession::Snapshot() const
{
    DomainSnapshot copy;
    {
        const StateLock lock(*this);
        copy = state_;
    }
    // Runs on the private copy after the mutex is released, so other threads wait only for the
    // copying.
    ReconcileSceneTabs(copy);
    return copy;
}

void WorkspaceSession::UseDomainIdRandomSource(DomainIdRandomSource& random)
{
    const StateLock lock(*this);
    idRandom_ = &random;
}

CoreResult WorkspaceSession::ValidateState() const
{
    return ValidateWorkspaceState(state_);
}

std::wstring WorkspaceSession::NewDomainId(const wchar_t* prefix) const
{
    return GenerateDomainId(prefix, *idRandom_);
}

} // namespace Orvex::Native::Core
