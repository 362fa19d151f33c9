#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"

#include <utility>

// Undo and redo keep whole copies of the workspace. A stacked copy never carries the
// run-time spotlight marks; measured video sizes are written into every copy instead of
// becoming a step of their own.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumUndoSteps = 256;

} // namespace

void WorkspaceSession::RecordDomainMutation(const DomainSnapshot& before)
{
    const StateLock lock(*this);
    undo_.push_back(before);
    ClearSourceSpotlightSelections(undo_.back());
    if (undo_.size() > kMaximumUndoSteps)
    {
        undo_.erase(undo_.begin());
    }
    redo_.clear();
}

void WorkspaceSession::RollbackRecordedDomainMutation()
{
    const StateLock lock(*this);
    if (!undo_.empty())
    {
        undo_.pop_back();
    }
    redo_.clear();
}

CoreResult WorkspaceSession::StepDomainHistoryLocked(std::vector<DomainSnapshot>& from, std::vector<DomainSnapshot>& to)
{
    to.push_back(state_);
    state_ = std::move(from.back());
    from.pop_back();
    TransferSourceSpotlightForHistoryStep(state_, to.back());
    // The step stays taken when the state does not validate; the caller decides.
    return ValidateState();
}

CoreResult WorkspaceSession::UndoDomainMutation()
{
    const StateLock lock(*this);
    if (undo_.empty())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core domain has no transaction to undo.");
    }
    return StepDomainHistoryLocked(undo_, redo_);
}

CoreResult WorkspaceSession::RedoDomainMutation()
{
    const StateLock lock(*this);
    if (redo_.empty())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core domain has no transaction to redo.");
    }
    return StepDomainHistoryLocked(redo_, undo_);
}

CoreResult WorkspaceSession::ReconcileSourceVideoDimensions(const SourceGroups::SourceVideoDimensionsChange& change,
                                                            bool& changed)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    changed = SourceGroups::ReconcileSourceVideoDimensions(state_, change, naturalSize_);
    CoreResult result = changed ? ValidateState() : CoreOk();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

void WorkspaceSession::RebaseSourceVideoDimensionHistory(const SourceGroups::SourceVideoDimensionsChange& change)
{
    const StateLock lock(*this);
    for (std::vector<DomainSnapshot>* stack : {&undo_, &redo_})
    {
        for (DomainSnapshot& snapshot : *stack)
        {
            SourceGroups::ReconcileSourceVideoDimensions(snapshot, change, naturalSize_);
        }
    }
}

CoreResult WorkspaceSession::SynchronizeSceneTransformState()
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    CoreResult result = SynchronizeSceneTransforms(state_);
    if (result.Succeeded())
    {
        ReconcileSourceSpotlight(state_, L"");
        guard.Commit();
    }
    return result;
}

bool WorkspaceSession::ResetSourceSpotlightAfterSceneSelection(const DomainSnapshot& previous)
{
    const StateLock lock(*this);
    if (HasSameSourceSpotlightSceneSelection(previous.collections, state_.collections))
    {
        return false;
    }
    return ClearSourceSpotlightSelections(state_);
}

} // namespace Orvex::Native::Core
