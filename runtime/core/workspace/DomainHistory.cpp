/*
 * Keeps the undo and redo history as whole DomainSnapshot copies in two stacks whose last element
 * is the next step. Recording a mutation stores the state from before it and empties the redo
 * stack; undo and redo move the live state onto one stack and take the replacement from the other.
 * Changed video dimensions of a source are applied to the live state and, separately, to the
 * stored snapshots.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/SourceDefinitionRules.h"

#include <utility>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumUndoSteps = 256;

} // namespace

void WorkspaceSession::RecordDomainMutation(const DomainSnapshot& before)
{
    const StateLock lock(*this);
    undoStack_.push_back(before);
    // The selections are cleared in the stored copy only; the live state keeps its spotlight.
    ClearSourceSpotlightSelections(undoStack_.back());
    // The 257th step pushes out the oldest one.
    if (undoStack_.size() > kMaximumUndoSteps)
    {
        undoStack_.erase(undoStack_.begin());
    }
    redoStack_.clear();
}

CoreResult WorkspaceSession::RollbackRecordedDomainMutation(const DomainSnapshot& snapshot)
{
    const StateLock lock(*this);
    if (undoStack_.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain rollback has no recorded mutation.");
    }
    // The snapshot comes from the caller; the entry recorded for the mutation is dropped, so it
    // cannot be undone later.
    state_ = snapshot;
    undoStack_.pop_back();
    redoStack_.clear();
    return ValidateState();
}

CoreResult WorkspaceSession::UndoDomainMutation()
{
    const StateLock lock(*this);
    if (undoStack_.empty())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core domain has no transaction to undo.");
    }
    redoStack_.push_back(std::move(state_));
    state_ = std::move(undoStack_.back());
    undoStack_.pop_back();
    // At this point the back of the redo stack is the state just left, so the call sees both sides
    // of the step.
    TransferSourceSpotlightForHistoryStep(state_, redoStack_.back());
    return ValidateState();
}

CoreResult WorkspaceSession::RedoDomainMutation()
{
    const StateLock lock(*this);
    if (redoStack_.empty())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core domain has no transaction to redo.");
    }
    undoStack_.push_back(std::move(state_));
    state_ = std::move(redoStack_.back());
    redoStack_.pop_back();
    TransferSourceSpotlightForHistoryStep(state_, undoStack_.back());
    return ValidateState();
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

// Without this, an undo or redo would bring back the old dimensions.
void WorkspaceSession::RebaseSourceVideoDimensionHistory(const SourceGroups::SourceVideoDimensionsChange& change)
{
    const StateLock lock(*this);
    for (std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
    {
        for (DomainSnapshot& snapshot : *stack)
        {
            SourceGroups::ReconcileSourceVideoDimensions(snapshot, change, naturalSize_);
        }
    }
}

} // namespace Orvex::Native::Core
