/*
 * Keeps undo and redo as stacks of whole document snapshots and hands out copies and deltas of the
 * working document. An edit changes document_ first and then calls MarkDocumentChanged, which
 * pushes committedDocument_, the state before the edit, and then replaces it with the new state.
 * Undo and redo swap document_ with the top of one stack and push the old state on the other, and
 * both stacks share one limit for entries and one for bytes. Deltas take a separate path: a
 * capture method fills currentDelta_, and DocumentDelta gives it away once.
 */
#include "runtime/motion/document/MotionDocumentEstimates.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"

#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Counts undo and redo entries together.
constexpr std::size_t kHistoryEntryLimit = 128;
// Covers both stacks, counting the snapshot estimates as well as the room the vectors have
// reserved.
constexpr std::uint64_t kHistoryByteLimit = 64ull * 1024ull * 1024ull;
constexpr std::int64_t kCoalescingWindowNanoseconds = 750'000'000;

// Uses the capacity rather than the size, because a vector keeps its storage when entries are
// erased or cleared. Dropping history therefore lowers only the estimates, not this share.
std::uint64_t ReservedBytes(const std::vector<MotionTemplateDocumentSnapshot>& stack)
{
    return static_cast<std::uint64_t>(stack.capacity()) * sizeof(MotionTemplateDocumentSnapshot);
}

// Removes the oldest entry of `stack` and its estimate from `bytes`.
void DropOldest(std::vector<MotionTemplateDocumentSnapshot>& stack, std::uint64_t& bytes)
{
    // The stack must not be empty. The estimate is worked out again from the entry, so it has to
    // be taken before the erase, and the clamp to zero keeps the unsigned total from wrapping if
    // it comes out larger than the sum.
    const std::uint64_t estimate = EstimateDocumentSnapshotBytes(stack.front());
    bytes = bytes > estimate ? bytes - estimate : 0;
    stack.erase(stack.begin());
}

// Copies the first record with the id. An unknown id adds nothing, so the delta then goes out
// without a record.
template <typename Record, typename Id>
void AppendRecordWithId(std::vector<Record>& out, const std::vector<Record>& records, const Id& id)
{
    for (const Record& record : records)
    {
        if (record.Id == id)
        {
            out.push_back(record);
            return;
        }
    }
}

void CountSnapshot(MotionSessionDiagnostics& figures, const MotionTemplateDocumentSnapshot& copy)
{
    const std::uint64_t bytes = EstimateDocumentSnapshotBytes(copy);
    ++figures.DocumentSnapshotCount;
    figures.DocumentSnapshotBytesTotal += bytes;
    figures.DocumentSnapshotBytesLast = bytes;
    figures.DocumentSnapshotBytesMax = std::max(figures.DocumentSnapshotBytesMax, bytes);
}

} // namespace

// Fills in the document's single values but no node, effect or animation records, and leaves the
// change flags at their defaults for the capture methods to set.
MotionTemplateDocumentDelta CreateDocumentDeltaEnvelope(const MotionTemplateDocumentSnapshot& document)
{
    MotionTemplateDocumentDelta delta;
    delta.Result = document.LastResult;
    delta.DocumentId = document.DocumentId;
    delta.Title = document.Title;
    delta.PackagePath = document.PackagePath;
    delta.SelectedNodeId = document.SelectedNodeId;
    delta.SelectedNodeIds = document.SelectedNodeIds;
    delta.Width = document.Width;
    delta.Height = document.Height;
    delta.HasUnsavedChanges = document.HasUnsavedChanges;
    delta.Revision = document.Revision;
    delta.MasterClockPaused = document.MasterClockPaused;
    delta.PreviewState = document.PreviewState;
    delta.PreviewTargetId = document.PreviewTargetId;
    delta.PreviewTimeSeconds = document.PreviewTimeSeconds;
    delta.PreviewDurationSeconds = document.PreviewDurationSeconds;
    delta.GuidesVisible = document.GuidesVisible;
    return delta;
}

MotionTemplateDocumentSnapshot MotionSession::DocumentSnapshot() const
{
    MutexDiagnosticsScope scope(*this);
    MotionTemplateDocumentSnapshot copy = document_;
    CountSnapshot(diagnostics_, copy);
    RefreshHistoryDiagnosticsLocked();
    return copy;
}

// The catalogs are put only into the returned copy. Stored in document_, they would be duplicated
// in every undo snapshot. The copy is counted after they are added, so the byte figures include
// them.
MotionTemplateDocumentSnapshot MotionSession::DocumentSnapshotWithAnimationCatalog() const
{
    MutexDiagnosticsScope scope(*this);
    MotionTemplateDocumentSnapshot copy = document_;
    copy.StoryboardCatalog = AnimationStoryboardCatalog();
    copy.PresetCatalog = AnimationPresetCatalog();
    copy.DirectionCatalog = AnimationDirectionCatalog();
    copy.EasingCatalog = AnimationEasingCatalog();
    CountSnapshot(diagnostics_, copy);
    RefreshHistoryDiagnosticsLocked();
    return copy;
}

// Must be called after document_ has been edited, since the undo entry comes from
// committedDocument_ and not from document_. Changes with the same non-empty reason that follow
// closely share one undo step.
void MotionSession::MarkDocumentChanged(MotionResult result, std::wstring reason)
{
    const std::int64_t now = Now();
    if (!reason.empty())
    {
        // The window slides, because each change renews the time. Changes with one reason at 1000,
        // 1600 and 2200 ms have gaps of 600 ms and form one step; another at 3000 ms comes 800 ms
        // later and starts a new one. A stored time of 0 means there is no run to join.
        const bool coalesce = reason == lastChangeReason_ && lastChangeTime_ != 0 &&
                              now - lastChangeTime_ <= kCoalescingWindowNanoseconds;
        if (!coalesce)
            CaptureCommittedDocument();
        lastChangeReason_ = std::move(reason);
        lastChangeTime_ = now;
    }
    else
    {
        CaptureCommittedDocument();
        // Ends the current run, so a later change with the earlier reason starts its own undo
        // step.
        lastChangeReason_.clear();
        lastChangeTime_ = 0;
    }
    // Runs before the commit, so the committed copy holds the document as it is after the preview
    // was stopped.
    StopPreviewForDocumentMutation();
    document_.HasUnsavedChanges = true;
    ++document_.Revision;
    document_.LastResult = std::move(result);
    // Has to follow the other updates to document_: this copy is what the next change will push as
    // its undo state.
    committedDocument_ = document_;
    RefreshHistoryDiagnosticsLocked();
}

void MotionSession::CaptureCommittedDocument()
{
    // With no document id there is no earlier state to return to, so the current document becomes
    // the baseline and no undo entry is made.
    if (committedDocument_.DocumentId.empty())
    {
        committedDocument_ = document_;
    }
    else
    {
        undoBytes_ += EstimateDocumentSnapshotBytes(committedDocument_);
        undoStack_.push_back(committedDocument_);
        // A new step branches off from the undone states, so they can no longer be redone.
        redoStack_.clear();
        redoBytes_ = 0;
        TrimDocumentHistoryLocked();
    }
    RefreshHistoryDiagnosticsLocked();
}

void MotionSession::RefreshHistoryDiagnosticsLocked() const
{
    diagnostics_.UndoDepth = undoStack_.size();
    diagnostics_.RedoDepth = redoStack_.size();
    diagnostics_.UndoRetainedBytes = ReservedBytes(undoStack_) + undoBytes_;
    diagnostics_.RedoRetainedBytes = ReservedBytes(redoStack_) + redoBytes_;
    diagnostics_.HistoryRetainedBytes = diagnostics_.UndoRetainedBytes + diagnostics_.RedoRetainedBytes;
}

// Drops the oldest entries, first until the count fits and then until the bytes fit.
void MotionSession::TrimDocumentHistoryLocked()
{
    while (undoStack_.size() + redoStack_.size() > kHistoryEntryLimit)
    {
        // The longer stack gives up an entry, and a tie goes to undo unless it is empty. With 100
        // undo and 29 redo entries the sum of 129 is one too many, so the oldest undo entry goes.
        const bool takeRedo = (undoStack_.size() < redoStack_.size() && !redoStack_.empty()) || undoStack_.empty();
        if (takeRedo)
            DropOldest(redoStack_, redoBytes_);
        else
            DropOldest(undoStack_, undoBytes_);
    }
    // Here the stack with more estimated bytes gives way. The loop may empty both stacks, so a
    // single snapshot above the byte limit leaves no history at all.
    while ((!undoStack_.empty() || !redoStack_.empty()) &&
           undoBytes_ + redoBytes_ + ReservedBytes(undoStack_) + ReservedBytes(redoStack_) > kHistoryByteLimit)
    {
        const bool takeRedo = (undoBytes_ < redoBytes_ && !redoStack_.empty()) || undoStack_.empty();
        if (takeRedo)
            DropOldest(redoStack_, redoBytes_);
        else
            DropOldest(undoStack_, undoBytes_);
    }
}

void MotionSession::ClearDocumentHistory()
{
    undoStack_.clear();
    redoStack_.clear();
    undoBytes_ = 0;
    redoBytes_ = 0;
    // Without this reset, the first edit after the clear could join the last run and get no undo
    // entry.
    lastChangeReason_.clear();
    lastChangeTime_ = 0;
    committedDocument_ = document_;
    imageAssetCache_->Clear();
    RefreshHistoryDiagnosticsLocked();
}

MotionResult MotionSession::UndoDocumentEdit()
{
    std::lock_guard lock(sessionMutex_);
    if (undoStack_.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.ce0d7ec15dbbe9d0");
    redoBytes_ += EstimateDocumentSnapshotBytes(document_);
    redoStack_.push_back(document_);
    // Taken before the move below, which leaves the stack entry without its contents.
    const std::uint64_t estimate = EstimateDocumentSnapshotBytes(undoStack_.back());
    undoBytes_ = undoBytes_ > estimate ? undoBytes_ - estimate : 0;
    document_ = std::move(undoStack_.back());
    undoStack_.pop_back();
    ++document_.Revision;
    document_.LastResult = OkMotionResult();
    // The restored state becomes the baseline; otherwise the next edit would push the state that
    // was just undone.
    committedDocument_ = document_;
    // One entry was pushed and one popped, so the count is unchanged, but the pushed document may
    // be larger than the restored one and pass the byte limit.
    TrimDocumentHistoryLocked();
    RefreshHistoryDiagnosticsLocked();
    return document_.LastResult;
}

// Mirrors UndoDocumentEdit. It pushes to the undo stack directly, because CaptureCommittedDocument
// would clear the redo entries that are still ahead.
MotionResult MotionSession::RedoDocumentEdit()
{
    std::lock_guard lock(sessionMutex_);
    if (redoStack_.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.6d022be2393b7a18");
    undoBytes_ += EstimateDocumentSnapshotBytes(document_);
    undoStack_.push_back(document_);
    const std::uint64_t estimate = EstimateDocumentSnapshotBytes(redoStack_.back());
    redoBytes_ = redoBytes_ > estimate ? redoBytes_ - estimate : 0;
    document_ = std::move(redoStack_.back());
    redoStack_.pop_back();
    ++document_.Revision;
    document_.LastResult = OkMotionResult();
    committedDocument_ = document_;
    TrimDocumentHistoryLocked();
    RefreshHistoryDiagnosticsLocked();
    return document_.LastResult;
}

// Gives the pending delta away and leaves a bare envelope of the current state in its place. A
// second call with no capture in between therefore returns no records and no change flags set by a
// command.
MotionTemplateDocumentDelta MotionSession::DocumentDelta()
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.DocumentDeltaCount;
    MotionTemplateDocumentDelta delta = std::move(currentDelta_);
    diagnostics_.DocumentDeltaBytesTotal += EstimateDocumentDeltaBytes(delta);
    currentDelta_ = CreateDocumentDeltaEnvelope(document_);
    return delta;
}

void MotionSession::CaptureDocumentDeltaForCommand(const MotionTemplateDocumentCommand& command)
{
    MutexDiagnosticsScope scope(*this);
    CaptureDocumentDeltaForCommandLocked(command);
}

// Describes the document as it stands now, so it belongs after the command has run. Kinds without
// a case of their own reach the default, which sets all four change flags; kind 81, the style
// save, is one of them.
void MotionSession::CaptureDocumentDeltaForCommandLocked(const MotionTemplateDocumentCommand& command)
{
    MotionTemplateDocumentDelta delta = CreateDocumentDeltaEnvelope(document_);
    const auto addSelectedNode = [&]
    {
        if (const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId))
            delta.Nodes.push_back(*node);
    };
    switch (command.Kind)
    {
    case 3:
    case 69:
        delta.CanvasChanged = true;
        break;
    case 13:
        delta.SelectionChanged = true;
        addSelectedNode();
        break;
    case 52:
    case 53:
    case 54:
    case 80:
        delta.PreviewChanged = true;
        break;
    // An empty Argument falls back to the selected node here, whereas kind 56 then adds no record.
    case 55:
        if (!command.Argument.empty())
            AppendRecordWithId(delta.Nodes, document_.Nodes, command.Argument);
        else
            addSelectedNode();
        break;
    case 56:
        if (!command.Argument.empty())
            AppendRecordWithId(delta.Effects, document_.Effects, command.Argument);
        break;
    // This kind takes its record id from TargetId, not from Argument.
    case 63:
        if (!command.TargetId.empty())
            AppendRecordWithId(delta.Animations, document_.Animations, command.TargetId);
        break;
    case 64:
    case 65:
    case 66:
        addSelectedNode();
        break;
    case 67:
    case 68:
        delta.DocumentChanged = true;
        delta.SelectionChanged = true;
        delta.CanvasChanged = true;
        break;
    default:
        delta.DocumentChanged = true;
        delta.SelectionChanged = true;
        delta.CanvasChanged = true;
        delta.PreviewChanged = true;
        break;
    }
    // Replaces a pending delta instead of merging with it, so after two captures only the second
    // is handed out.
    currentDelta_ = std::move(delta);
}

void MotionSession::CaptureDocumentDeltaForSelectedNodeChange()
{
    MutexDiagnosticsScope scope(*this);
    CaptureDocumentDeltaForSelectedNodeChangeLocked();
}

// Sends the selected node together with the effects attached to it. If the selected id matches no
// node, the delta still reports a selection change but has no records.
void MotionSession::CaptureDocumentDeltaForSelectedNodeChangeLocked()
{
    MotionTemplateDocumentDelta delta = CreateDocumentDeltaEnvelope(document_);
    delta.SelectionChanged = true;
    if (const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId))
    {
        delta.Nodes.push_back(*node);
        for (const MotionTemplateDocumentEffectRecord& effect : document_.Effects)
        {
            if (effect.NodeId == node->Id)
                delta.Effects.push_back(effect);
        }
    }
    currentDelta_ = std::move(delta);
}

} // namespace Orvex::Native::Motion
