// Scene groups of the scene panel: create, rename, delete and expand or collapse.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The failure the group edits share when there is no core. Each edit tests the pointer first and
// returns this without calling CompleteCoreOperation.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreSceneGroup(const std::wstring& collectionId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Starts expanded; the host reads the group from the state change.
    Core::SceneGroupRecord created;
    // Set before the call because the record is handed to the core together with the name; setting
    // it afterwards would change only this local copy.
    created.is_expanded = true;
    return CompleteCoreOperation(core->CreateSceneGroup(collectionId, name, created));
}

RuntimeResult ApplicationSession::RenameCoreSceneGroup(const std::wstring& groupId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->RenameSceneGroup(groupId, name));
}

RuntimeResult ApplicationSession::DeleteCoreSceneGroup(const std::wstring& groupId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->DeleteSceneGroup(groupId));
}

// Carries the group id and no wanted state. The new state follows from what the core holds, so a
// caller cannot ask here for expanded or collapsed outright.
RuntimeResult ApplicationSession::ToggleCoreSceneGroupExpanded(const std::wstring& groupId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->ToggleSceneGroupExpanded(groupId));
}

} // namespace Orvex::Native::Runtime
