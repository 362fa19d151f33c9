/*
 * Keeps the source spotlight in step with two session changes: it is reconciled after scene
 * transforms are synchronized, and cleared when the scene selection differs from the previous
 * snapshot.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"

namespace Orvex::Native::Core
{

CoreResult WorkspaceSession::SynchronizeSceneTransformState()
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    CoreResult result = SynchronizeSceneTransforms(state_);
    if (result.Succeeded())
    {
        // Runs only after a successful synchronization and before Commit, so that both changes are
        // committed together.
        ReconcileSourceSpotlight(state_, L"");
        guard.Commit();
    }
    return result;
}

bool WorkspaceSession::ResetSourceSpotlightAfterSceneSelection(const DomainSnapshot& previous)
{
    const StateLock lock(*this);
    // The spotlight belongs to what is shown: another scene selection starts without one.
    if (HasSameSourceSpotlightSceneSelection(previous, state_))
    {
        return false;
    }
    return ClearSourceSpotlightSelections(state_);
}

} // namespace Orvex::Native::Core
