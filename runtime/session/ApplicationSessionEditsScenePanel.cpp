// The scene panel's grouping and drag edits, and the dynamic source groups that the
// dynamic text and media sources join by name.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Returned in place of a core result when the session has no core, so none of the edits below
// follows a null pointer.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// Makes a group out of scenes that are named by id. No collection id is passed, unlike in
// CreateCoreSceneGroup, so the scene ids are all the core has to place the group by.
RuntimeResult ApplicationSession::GroupCoreScenes(const std::vector<std::wstring>& sceneIds,
                                                  const std::wstring& groupName)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::SceneGroupRecord created;
    // The wanted expanded state goes in with the record, so it has to be set before the core call.
    created.is_expanded = true;
    return CompleteCoreOperation(core->GroupScenes(sceneIds, groupName, created));
}

// The dragged ids are passed in the caller's order, and `placement` goes through as a plain
// number, neither converted nor checked here.
RuntimeResult ApplicationSession::ReorderCoreScenePanelItems(const std::vector<std::wstring>& draggedItemIds,
                                                             const std::wstring& targetItemId, std::uint32_t placement)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->ReorderScenePanelItems(draggedItemIds, targetItemId, placement));
}

// `behavior` and `activeCollectionOnly` reach the core unchanged. The core takes the flag after
// the output record, so the argument order differs from this method's.
RuntimeResult ApplicationSession::CreateCoreDynamicSourceGroup(const std::wstring& collectionId,
                                                               const std::wstring& name, std::uint32_t behavior,
                                                               bool activeCollectionOnly)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::DynamicSourceGroupRecord created;
    return CompleteCoreOperation(
        core->CreateDynamicSourceGroup(collectionId, name, behavior, created, activeCollectionOnly));
}

// Despite its name it also sends `behavior`, so a caller that only renames must pass the group's
// current behavior too.
RuntimeResult ApplicationSession::RenameCoreDynamicSourceGroup(const std::wstring& groupId, const std::wstring& name,
                                                               std::uint32_t behavior, bool activeCollectionOnly)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->RenameDynamicSourceGroup(groupId, name, behavior, activeCollectionOnly));
}

RuntimeResult ApplicationSession::DeleteCoreDynamicSourceGroup(const std::wstring& groupId, bool activeCollectionOnly)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->DeleteDynamicSourceGroup(groupId, activeCollectionOnly));
}

} // namespace Orvex::Native::Runtime
