// Creating, removing, moving and switching the filter nodes of a chain. Every edit runs
// under the filter edit mutex; the live chain of the owner is rebuilt afterwards, and
// when the engine cannot take the chain the workspace goes back to its state before
// the edit.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Returns the first match or null. The pointer is valid only while the snapshot exists and its
// node list is unchanged.
const Core::FilterNodeRecord* FindFilterNode(const Core::DomainSnapshot& snapshot, const std::wstring& nodeId)
{
    const auto found = std::find_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(),
                                    [&](const Core::FilterNodeRecord& node) { return node.id == nodeId; });
    return found == snapshot.filter_nodes.end() ? nullptr : &*found;
}

// Builds one log line from the result. Code 3 with key k, message m and detail d gives "3 | k | m
// | d". Empty parts keep their separators, so the position of each part stays fixed.
std::wstring CreateFailureText(const Core::CoreResult& result)
{
    return std::to_wstring(static_cast<std::uint32_t>(result.code)) + L" | " + result.messageKey + L" | " +
           result.message + L" | " + result.detail;
}

} // namespace

// Checks the owner of an audio kind, lets the core create the node, then completes the operation
// for the owner's chain. Both ways to fail after the owner check are logged under different names:
// FilterCreate when the core refuses, FilterApply when the chain cannot be completed.
RuntimeResult ApplicationSession::CreateCoreFilterNode(std::int32_t ownerKind, const std::wstring& ownerId,
                                                       const std::wstring& filterKind,
                                                       const std::vector<Core::FilterParameterValueRecord>& parameters)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // An unknown kind goes on to the core, which refuses it in its own words.
    if (const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(filterKind);
        entry && entry->domain == Core::FilterProcessingDomain::Audio)
    {
        // Runs before the snapshot and the edit, so an unsuitable owner is refused with nothing to
        // undo.
        if (RuntimeResult owner = ValidateAudioFilterOwner(ownerKind, ownerId); owner.Failed())
        {
            return owner;
        }
    }
    // Holds the domain without the new node; both the rollback below and the completion step
    // depend on that.
    const Core::DomainSnapshot previous = core->DomainState();
    Core::FilterNodeRecord created;
    const Core::CoreResult result = core->CreateFilterNode(ownerKind, ownerId, filterKind, created, parameters);
    // Nothing is rolled back here, because the core reported that it made no node. The full result
    // is logged before it is turned into a status.
    if (!result.Succeeded())
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"FilterCreate",
                                                     CreateFailureText(result));
        return CoreResultToRuntimeStatus(result);
    }
    // The entry found earlier existed only inside its if statement. This lookup uses the kind
    // stored in the node, which is the one the chain would have to run.
    const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(created.node_kind);
    if (!entry)
    {
        // The kind left the catalog while the node was made: nothing could run it.
        if (!core->RollbackRecordedDomainMutation(previous).Succeeded())
        {
            // The rollback failed, so the node that cannot run is still in the workspace. The
            // separate message tells this apart from the case where it was taken out again.
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.ef41ceb632a9"));
        }
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.85cb312dac552cc3"));
    }
    // Kept in a variable so that a failure can be logged before it is returned. The owner is read
    // from the created record, not from the arguments.
    RuntimeResult status = CompleteCoreFilterOperation(result, previous, created.owner_kind, created.owner_id,
                                                       static_cast<std::uint32_t>(entry->domain), {});
    if (status.Failed())
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"FilterApply", status.message);
    }
    return status;
}

// Shared path for the edits of one existing node. The edit receives the core, returns its result,
// and runs at most once. What differs between callers is the edit itself and the message for a
// kind the catalog does not know.
template <typename Edit>
RuntimeResult ApplicationSession::EditExistingFilterNode(const std::wstring& nodeId, const wchar_t* unknownKindKey,
                                                         Edit&& edit)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Must live until the end of the method: node points into it, and the completion step needs it
    // as the state before the edit.
    const Core::DomainSnapshot previous = core->DomainState();
    const Core::FilterNodeRecord* node = FindFilterNode(previous, nodeId);
    if (node == nullptr)
    {
        // The core names the missing node; there is no chain to rebuild.
        return CoreResultToRuntimeStatus(edit(*core));
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(node->node_kind);
    // The edit has not run yet, so leaving here changes nothing. Without the entry there is no
    // domain to say which chain to rebuild.
    if (!entry)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(unknownKindKey));
    }
    // Copied first: a removed node is gone from the workspace afterwards.
    const std::int32_t ownerKind = node->owner_kind;
    const std::wstring ownerId = node->owner_id;
    // The edit runs while the arguments are evaluated, so it is done before the completion step
    // starts. A refused edit is passed on as well and answered there.
    return CompleteCoreFilterOperation(edit(*core), previous, ownerKind, ownerId,
                                       static_cast<std::uint32_t>(entry->domain), {});
}

// The owner's chain is completed from the values saved before the removal, since the node can no
// longer be looked up.
RuntimeResult ApplicationSession::RemoveCoreFilterNode(const std::wstring& nodeId)
{
    return EditExistingFilterNode(nodeId, L"native.d6652a4bf4379385",
                                  [&](Core::CoreSession& core) { return core.RemoveFilterNode(nodeId); });
}

// The move value is handed to the core unchanged; its range is not checked here.
RuntimeResult ApplicationSession::MoveCoreFilterNode(const std::wstring& nodeId, std::uint32_t move)
{
    return EditExistingFilterNode(nodeId, L"native.ApplicationSession.dcb42a6974c5",
                                  [&](Core::CoreSession& core) { return core.MoveFilterNode(nodeId, move); });
}

// Switching a node goes through the same completion as removing or moving it, so the running chain
// follows the new state.
RuntimeResult ApplicationSession::SetCoreFilterNodeEnabled(const std::wstring& nodeId, bool enabled)
{
    return EditExistingFilterNode(nodeId, L"native.ApplicationSession.b6da18bba15b",
                                  [&](Core::CoreSession& core) { return core.SetFilterNodeEnabled(nodeId, enabled); });
}

} // namespace Orvex::Native::Runtime
